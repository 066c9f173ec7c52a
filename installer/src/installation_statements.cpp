// installation_statements.cpp: building the installation's SQL texts and placing values in
// them safely.
#include "installation_statements.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "runvex/ascii_case.h"
#include "runvex/utf8.h"

namespace tarvik {

namespace {

// Reserved words of Transact-SQL: as a bare name each would be read as part of the grammar.
constexpr std::string_view kReservedWords[] = {
    "ADD",
    "ALL",
    "ALTER",
    "AND",
    "ANY",
    "AS",
    "ASC",
    "AUTHORIZATION",
    "BACKUP",
    "BEGIN",
    "BETWEEN",
    "BREAK",
    "BROWSE",
    "BULK",
    "BY",
    "CASCADE",
    "CASE",
    "CHECK",
    "CHECKPOINT",
    "CLOSE",
    "CLUSTERED",
    "COALESCE",
    "COLLATE",
    "COLUMN",
    "COMMIT",
    "COMPUTE",
    "CONSTRAINT",
    "CONTAINS",
    "CONTAINSTABLE",
    "CONTINUE",
    "CONVERT",
    "CREATE",
    "CROSS",
    "CURRENT",
    "CURRENT_DATE",
    "CURRENT_TIME",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "CURSOR",
    "DATABASE",
    "DBCC",
    "DEALLOCATE",
    "DECLARE",
    "DEFAULT",
    "DELETE",
    "DENY",
    "DESC",
    "DISK",
    "DISTINCT",
    "DISTRIBUTED",
    "DOUBLE",
    "DROP",
    "DUMP",
    "ELSE",
    "END",
    "ERRLVL",
    "ESCAPE",
    "EXCEPT",
    "EXEC",
    "EXECUTE",
    "EXISTS",
    "EXIT",
    "EXTERNAL",
    "FETCH",
    "FILE",
    "FILLFACTOR",
    "FOR",
    "FOREIGN",
    "FREETEXT",
    "FREETEXTTABLE",
    "FROM",
    "FULL",
    "FUNCTION",
    "GOTO",
    "GRANT",
    "GROUP",
    "HAVING",
    "HOLDLOCK",
    "IDENTITY",
    "IDENTITY_INSERT",
    "IDENTITYCOL",
    "IF",
    "IN",
    "INDEX",
    "INNER",
    "INSERT",
    "INTERSECT",
    "INTO",
    "IS",
    "JOIN",
    "KEY",
    "KILL",
    "LEFT",
    "LIKE",
    "LINENO",
    "LOAD",
    "MERGE",
    "NATIONAL",
    "NOCHECK",
    "NONCLUSTERED",
    "NOT",
    "NULL",
    "NULLIF",
    "OF",
    "OFF",
    "OFFSETS",
    "ON",
    "OPEN",
    "OPENDATASOURCE",
    "OPENQUERY",
    "OPENROWSET",
    "OPENXML",
    "OPTION",
    "OR",
    "ORDER",
    "OUTER",
    "OVER",
    "PERCENT",
    "PIVOT",
    "PLAN",
    "PRECISION",
    "PRIMARY",
    "PRINT",
    "PROC",
    "PROCEDURE",
    "PUBLIC",
    "RAISERROR",
    "READ",
    "READTEXT",
    "RECONFIGURE",
    "REFERENCES",
    "REPLICATION",
    "RESTORE",
    "RESTRICT",
    "RETURN",
    "REVERT",
    "REVOKE",
    "RIGHT",
    "ROLLBACK",
    "ROWCOUNT",
    "ROWGUIDCOL",
    "RULE",
    "SAVE",
    "SCHEMA",
    "SECURITYAUDIT",
    "SELECT",
    "SEMANTICKEYPHRASETABLE",
    "SEMANTICSIMILARITYDETAILSTABLE",
    "SEMANTICSIMILARITYTABLE",
    "SESSION_USER",
    "SET",
    "SETUSER",
    "SHUTDOWN",
    "SOME",
    "STATISTICS",
    "SYSTEM_USER",
    "TABLE",
    "TABLESAMPLE",
    "TEXTSIZE",
    "THEN",
    "TO",
    "TOP",
    "TRAN",
    "TRANSACTION",
    "TRIGGER",
    "TRUNCATE",
    "TRY_CONVERT",
    "TSEQUAL",
    "UNION",
    "UNIQUE",
    "UNPIVOT",
    "UPDATE",
    "UPDATETEXT",
    "USE",
    "USER",
    "VALUES",
    "VARYING",
    "VIEW",
    "WAITFOR",
    "WHEN",
    "WHERE",
    "WHILE",
    "WITH",
    "WITHIN",
    "WRITETEXT",
};

// Counted in characters, not bytes: a CJK letter of three UTF-8 bytes counts once.
constexpr std::size_t kMaxIdentifierChars = 128;

// Explicit ranges, so the locale cannot widen what counts as a letter or digit.
bool ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Letters outside ASCII that may stand in a bare name. Only whole, well-known letter blocks:
// anything else (punctuation, spaces, symbols, full-width forms) goes in brackets.
struct CodeRange {
  // Both bounds are inclusive.
  char32_t first;
  char32_t last;
};
constexpr CodeRange kLetterRanges[] = {
    {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x024F},  // Latin letters
    {0x0391, 0x03A9}, {0x03B1, 0x03C9},                    // Greek
    {0x0401, 0x0401}, {0x0410, 0x044F}, {0x0451, 0x0451},  // Cyrillic
    {0x3041, 0x3096}, {0x30A1, 0x30FA},                    // Hiragana, Katakana
    {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},                    // CJK ideographs
    {0xAC00, 0xD7A3},                                      // Hangul syllables
    {0xF900, 0xFAFF},                                      // CJK compatibility ideographs
};

// For example, 0x4E2D lies in 0x4E00–0x9FFF and is a letter; 0x00D7 falls between the first two
// ranges and is not.
bool other_letter(char32_t c) {
  return std::any_of(std::begin(kLetterRanges), std::end(kLetterRanges),
                     [c](const CodeRange& r) { return c >= r.first && c <= r.last; });
}

// The whole name is compared ignoring ASCII case: "select" and "Select" are reserved, "selects" is
// not.
bool reserved_word(std::string_view name) {
  return std::any_of(
      std::begin(kReservedWords), std::end(kReservedWords),
      [name](std::string_view word) { return runvex::ascii::equal_ignoring_case(name, word); });
}

// True on any byte of 0x80 or above, that is, any UTF-8 lead or continuation byte; the bytes are
// not validated here.
bool has_non_ascii(std::string_view value) {
  return std::any_of(value.begin(), value.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string product(const Release& release) { return std::string(release.product_literal); }
std::string owner(const Release& release) { return std::string(release.procedure_owner); }

// The inside of the literal naming a file of the database in the data folder.
std::string file_in_folder(std::string_view data_folder, std::string_view dbname,
                           std::string_view suffix) {
  // The folder and the name are quote-doubled separately and the suffix is appended as is. Folder
  // D:\db, name o'k and suffix _Log.LDF give D:\db\o''k_Log.LDF.
  return sql_string_body(data_folder) + "\\" + sql_string_body(dbname) + std::string(suffix);
}

}  // namespace

bool is_regular_identifier(std::string_view name) {
  // `chars` counts characters while `at` moves over bytes; the two differ once multi-byte letters
  // appear.
  std::size_t chars = 0;
  for (std::size_t at = 0; at < name.size(); ++chars) {
    // Checked at the start of each character, so exactly 128 characters pass and a 129th returns
    // false.
    if (chars == kMaxIdentifierChars) return false;
    const auto c = static_cast<unsigned char>(name[at]);
    if (c < 0x80) {
      // Digits and @ # $ are accepted only after the first character, so "1abc", "@x" and "#t" are
      // not regular.
      bool allowed = ascii_letter(c) || c == '_' ||
                     (chars > 0 && (ascii_digit(c) || c == '@' || c == '#' || c == '$'));
      if (!allowed) return false;
      ++at;
    } else {
      // Bytes that are not well-formed UTF-8 go in brackets, and so does a four-byte
      // character: every letter block above lies in the basic plane.
      const std::optional<runvex::utf8::Sequence> letter = runvex::utf8::decode(name, at);
      // Malformed UTF-8, or a character outside the letter ranges, makes the name non-regular.
      if (!letter || !other_letter(letter->code)) return false;
      at += letter->width;
    }
  }
  // An empty name has chars 0 and is not regular, so sql_name writes it as "[]". The reserved-word
  // check runs only after every character has passed.
  return chars > 0 && !reserved_word(name);
}

std::string sql_name(std::string_view name) {
  if (is_regular_identifier(name)) return std::string(name);
  std::string bracketed = "[";
  for (char c : name) {
    // "a]b" becomes "[a]]b]".
    if (c == ']') bracketed += ']';
    bracketed += c;
  }
  bracketed += ']';
  return bracketed;
}

std::string sql_string_body(std::string_view value) {
  std::string body;
  // Enough for a value without quotes; each doubled quote may grow the string.
  body.reserve(value.size());
  for (char c : value) {
    // O'Neil becomes O''Neil.
    if (c == '\'') body += '\'';
    body += c;
  }
  return body;
}

std::string sql_string(std::string_view value) {
  // abc gives 'abc', while a value holding é gives N'é'.
  return (has_non_ascii(value) ? "N'" : "'") + sql_string_body(value) + "'";
}

std::string sql_procedure_argument(std::string_view value) {
  // A login such as sa stays bare; "my login" becomes N'my login'.
  if (is_regular_identifier(value)) return std::string(value);
  return "N'" + sql_string_body(value) + "'";
}

std::string_view detection_query() {
  return "select name from master.dbo.sysdatabases where name =' ' ";
}

std::string_view in_use_query() {
  return "select count ( a.spid ) from master.dbo.sysprocesses a , master.dbo.sysdatabases b "
         "where a.dbid =b.dbid and a.loginame =' ' and b.name =' ' ";
}

std::string drop_database(std::string_view dbname) { return "Drop DATABASE " + sql_name(dbname); }

std::string drop_login(const Release& release, std::string_view logid) {
  // The release's owner prefix comes first: with "dbo." and login shop this gives
  // "dbo.sp_droplogin shop"; with an empty prefix, "sp_droplogin shop".
  return owner(release) + "sp_droplogin " + sql_procedure_argument(logid);
}

std::string add_login(const Release& release, std::string_view logid, std::string_view password) {
  return owner(release) + "sp_addlogin " + sql_string(logid) + "," + sql_string(password);
}

std::string add_server_role(const Release& release, std::string_view logid) {
  // The login is always an N'...' literal here, whatever its characters; the role name stays bare.
  return owner(release) + "sp_addsrvrolemember N'" + sql_string_body(logid) + "', sysadmin";
}

std::string add_fixed_login(const Release& release) {
  // The product literal and the password come from the release table and are inserted as they
  // stand, without quote doubling.
  return owner(release) + "sp_addlogin '" + product(release) + "','" +
         std::string(kProductPassword) + "'";
}

std::string add_fixed_login_role(const Release& release) {
  return owner(release) + "sp_addsrvrolemember '" + product(release) + "', sysadmin";
}

std::string create_database(const Release& release, std::string_view dbname,
                            std::string_view data_folder) {
  // Doubled once and reused in both NAME clauses.
  const std::string logical = sql_string_body(dbname);
  // For a release with sizes 2 and 1, name shop and folder D:\db: CREATE DATABASE shop  ON PRIMARY
  // (NAME = N'shop_Data', FILENAME = N'D:\db\shop_Data.MDF' , SIZE = 2, …) LOG ON (… SIZE = 1,
  // FILEGROWTH = 30%).
  return "CREATE DATABASE " + sql_name(dbname) + "  ON PRIMARY (NAME = N'" + logical +
         "_Data', FILENAME = N'" + file_in_folder(data_folder, dbname, "_Data.MDF") +
         "' , SIZE = " + std::to_string(release.data_file_size_mb) +
         ", FILEGROWTH = 30%) LOG ON (NAME = N'" + logical + "_Log', FILENAME = N'" +
         file_in_folder(data_folder, dbname, "_Log.LDF") +
         "' , SIZE = " + std::to_string(release.log_file_size_mb) + ", FILEGROWTH = 30%)";
}

std::string restore_database(const Release& release, std::string_view dbname,
                             std::string_view backup_file, std::string_view data_folder) {
  // The logical names in the MOVE clauses are built from the product literal, not from dbname,
  // while the target files are the same paths create_database uses.
  return "RESTORE DATABASE " + sql_name(dbname) + " FROM  DISK = N'" +
         sql_string_body(backup_file) +
         "' WITH  FILE = 1,  NOUNLOAD ,  STATS = 10,  RECOVERY ,  REPLACE " + ",MOVE '" +
         product(release) + "_log' TO N'" + file_in_folder(data_folder, dbname, "_Log.LDF") + "'" +
         ",MOVE '" + product(release) + "_data' TO N'" +
         file_in_folder(data_folder, dbname, "_Data.MDF") + "'";
}

std::string set_default_database(const Release& release, std::string_view logid,
                                 std::string_view dbname) {
  // Both values are N'...' literals, and unlike the other login procedures this statement starts
  // with exec.
  return "exec " + owner(release) + "sp_defaultdb N'" + sql_string_body(logid) + "', N'" +
         sql_string_body(dbname) + "'";
}

std::string use_database(std::string_view dbname) { return "use " + sql_name(dbname); }

std::string_view delete_chain_mode_row() {
  return "Delete from t_sys_system where sys_var_id =\"Is_Distributed\" ";
}

// sys_var_value is '0', '1' or '2' by mode; the other columns are the same in all three texts.
std::string_view insert_chain_mode_row(ChainMode mode) {
  switch (mode) {
    case ChainMode::single_store:
      return "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
             "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '单店' , '0' , '' , '1' ) ";
    case ChainMode::headquarters:
      return "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
             "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '总部' , '1' , '' , '1' ) ";
    case ChainMode::branch:
      return "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
             "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '分店/配送中心' , '2' , '' "
             ", '1' ) ";
  }
  // Reached only for a value outside the three enumerators; the caller then gets an empty view.
  return {};
}

}  // namespace tarvik
