// installation_statements_test.cpp: the installation's SQL texts, byte for byte for ordinary
// values, and unchanged in structure for hostile ones; the client alias.
#include "installation_statements.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "installer_fixture.h"
#include "release.h"
#include "runvex/registry_store.h"
#include "runvex/scripted_sql_driver.h"
#include "runvex/transaction.h"

namespace tarvik {
namespace {

// ---------------------------------------------------------------------------------------------
// Exact texts.

struct TextCase {
  // Printed by PrintTo in place of the whole case, so a failing or listed test shows only this
  // name.
  const char* label;
  // Builds the statement only when the test runs, not while the suites are being registered;
  // fixed() turns an already built text into such a builder.
  std::function<std::string()> build;
  // The whole statement, byte for byte, blanks and case included.
  std::string expected;
};

// GoogleTest finds this overload for the parameter and uses it instead of dumping the struct's
// bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.label; }

class StatementTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(StatementTextTest, IsExactlyTheExpectedText) {
  // Both sides are whole strings, so a single extra or missing blank fails the case.
  EXPECT_EQ(GetParam().build(), GetParam().expected);
}

// The lambda holds the view and not a copy, so the viewed characters must stay alive as long as
// the case; the string is made on each call.
std::function<std::string()> fixed(std::string_view text) {
  return [text] { return std::string(text); };
}

// Short names for the two release objects, so the cases below stay on fewer lines.
const Release& r720 = release_720;
const Release& r715 = release_715;

// Each release with its default database and login, the default data folder of its form and
// the fixed temporary copy of the template.
INSTANTIATE_TEST_SUITE_P(
    DefaultValues720, StatementTextTest,
    ::testing::Values(
        TextCase{"look_up_database", fixed(detection_query()),
                 "select name from master.dbo.sysdatabases where name =' ' "},
        TextCase{"count_connections", fixed(in_use_query()),
                 "select count ( a.spid ) from master.dbo.sysprocesses a , "
                 "master.dbo.sysdatabases b where a.dbid =b.dbid and a.loginame =' ' and b.name "
                 "=' ' "},
        TextCase{"drop_database", [] { return drop_database("zvcer446"); },
                 "Drop DATABASE zvcer446"},
        TextCase{"drop_login", [] { return drop_login(r720, "zvcer446"); },
                 "dbo.sp_droplogin zvcer446"},
        TextCase{"add_login", [] { return add_login(r720, "zvcer446", "tamblio"); },
                 "dbo.sp_addlogin 'zvcer446','tamblio'"},
        TextCase{"add_server_role", [] { return add_server_role(r720, "zvcer446"); },
                 "dbo.sp_addsrvrolemember N'zvcer446', sysadmin"},
        TextCase{"add_fixed_login", [] { return add_fixed_login(r720); },
                 "dbo.sp_addlogin 'zvcer446','tamblio'"},
        TextCase{"add_fixed_login_role", [] { return add_fixed_login_role(r720); },
                 "dbo.sp_addsrvrolemember 'zvcer446', sysadmin"},
        TextCase{"create_database", [] { return create_database(r720, "zvcer446", "D:\\data"); },
                 "CREATE DATABASE zvcer446  ON PRIMARY (NAME = N'zvcer446_Data', FILENAME = "
                 "N'D:\\data\\zvcer446_Data.MDF' , SIZE = 12, FILEGROWTH = 30%) LOG ON (NAME = "
                 "N'zvcer446_Log', FILENAME = N'D:\\data\\zvcer446_Log.LDF' , SIZE = 12, "
                 "FILEGROWTH = 30%)"},
        TextCase{"restore_database",
                 [] { return restore_database(r720, "zvcer446", "c:\\kq.tmp", "D:\\data"); },
                 "RESTORE DATABASE zvcer446 FROM  DISK = N'c:\\kq.tmp' WITH  FILE = 1,  NOUNLOAD "
                 ",  STATS = 10,  RECOVERY ,  REPLACE ,MOVE 'zvcer446_log' TO "
                 "N'D:\\data\\zvcer446_Log.LDF',MOVE 'zvcer446_data' TO "
                 "N'D:\\data\\zvcer446_Data.MDF'"},
        TextCase{"set_default_database",
                 [] { return set_default_database(r720, "zvcer446", "zvcer446"); },
                 "exec dbo.sp_defaultdb N'zvcer446', N'zvcer446'"},
        TextCase{"use_database", [] { return use_database("zvcer446"); }, "use zvcer446"},
        TextCase{"delete_chain_mode_row", fixed(delete_chain_mode_row()),
                 "Delete from t_sys_system where sys_var_id =\"Is_Distributed\" "},
        TextCase{"insert_single_store_row", fixed(insert_chain_mode_row(ChainMode::single_store)),
                 "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
                 "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '单店' , '0' , '' , "
                 "'1' ) "},
        TextCase{"insert_headquarters_row", fixed(insert_chain_mode_row(ChainMode::headquarters)),
                 "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
                 "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '总部' , '1' , '' , "
                 "'1' ) "},
        TextCase{"insert_branch_row", fixed(insert_chain_mode_row(ChainMode::branch)),
                 "insert into t_sys_system ( sys_var_id , sys_var_name , sys_var_value , "
                 "sys_ver_flag , sys_inited ) values ( 'Is_Distributed' , '分店/配送中心' , '2' , "
                 "'' , '1' ) "}));

// Against the 720 texts above, the 715 texts call the procedures without the dbo. prefix and give
// the data and log files initial sizes of 2 and 1, where 720 gives 12 and 12.
INSTANTIATE_TEST_SUITE_P(
    DefaultValues715, StatementTextTest,
    ::testing::Values(
        TextCase{"drop_database", [] { return drop_database("esnba223"); },
                 "Drop DATABASE esnba223"},
        TextCase{"drop_login", [] { return drop_login(r715, "esnba223"); },
                 "sp_droplogin esnba223"},
        TextCase{"add_login", [] { return add_login(r715, "esnba223", "tamblio"); },
                 "sp_addlogin 'esnba223','tamblio'"},
        TextCase{"add_server_role", [] { return add_server_role(r715, "esnba223"); },
                 "sp_addsrvrolemember N'esnba223', sysadmin"},
        TextCase{"add_fixed_login", [] { return add_fixed_login(r715); },
                 "sp_addlogin 'esnba223','tamblio'"},
        TextCase{"add_fixed_login_role", [] { return add_fixed_login_role(r715); },
                 "sp_addsrvrolemember 'esnba223', sysadmin"},
        TextCase{"create_database",
                 [] { return create_database(r715, "esnba223", "C:\\MSSQL7\\data"); },
                 "CREATE DATABASE esnba223  ON PRIMARY (NAME = N'esnba223_Data', FILENAME = "
                 "N'C:\\MSSQL7\\data\\esnba223_Data.MDF' , SIZE = 2, FILEGROWTH = 30%) LOG ON "
                 "(NAME = N'esnba223_Log', FILENAME = N'C:\\MSSQL7\\data\\esnba223_Log.LDF' , "
                 "SIZE = 1, FILEGROWTH = 30%)"},
        TextCase{
            "restore_database",
            [] { return restore_database(r715, "esnba223", "c:\\kq.tmp", "C:\\MSSQL7\\data"); },
            "RESTORE DATABASE esnba223 FROM  DISK = N'c:\\kq.tmp' WITH  FILE = 1,  NOUNLOAD "
            ",  STATS = 10,  RECOVERY ,  REPLACE ,MOVE 'esnba223_log' TO "
            "N'C:\\MSSQL7\\data\\esnba223_Log.LDF',MOVE 'esnba223_data' TO "
            "N'C:\\MSSQL7\\data\\esnba223_Data.MDF'"},
        TextCase{"set_default_database",
                 [] { return set_default_database(r715, "esnba223", "esnba223"); },
                 "exec sp_defaultdb N'esnba223', N'esnba223'"},
        TextCase{"use_database", [] { return use_database("esnba223"); }, "use esnba223"}));

// Ordinary values other than the defaults go in as they stand; so does a folder's closing
// backslash, which doubles the separator.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryValues, StatementTextTest,
    ::testing::Values(
        TextCase{"database_and_login_from_ini",
                 [] { return drop_database("shop_2024") + "|" + drop_login(r720, "Kantara$#@"); },
                 "Drop DATABASE shop_2024|dbo.sp_droplogin Kantara$#@"},
        TextCase{"chinese_database_name", [] { return use_database("门店数据"); }, "use 门店数据"},
        TextCase{
            "folder_with_closing_backslash",
            [] { return restore_database(r720, "db", "c:\\kq.tmp", "E:\\"); },
            "RESTORE DATABASE db FROM  DISK = N'c:\\kq.tmp' WITH  FILE = 1,  NOUNLOAD ,  "
            "STATS = 10,  RECOVERY ,  REPLACE ,MOVE 'zvcer446_log' TO N'E:\\\\db_Log.LDF',MOVE "
            "'zvcer446_data' TO N'E:\\\\db_Data.MDF'"},
        TextCase{"folder_with_blanks_in_a_literal",
                 [] { return create_database(r715, "db", "C:\\Program Files\\data"); },
                 "CREATE DATABASE db  ON PRIMARY (NAME = N'db_Data', FILENAME = N'C:\\Program "
                 "Files\\data\\db_Data.MDF' , SIZE = 2, FILEGROWTH = 30%) LOG ON (NAME = "
                 "N'db_Log', FILENAME = N'C:\\Program Files\\data\\db_Log.LDF' , SIZE = 1, "
                 "FILEGROWTH = 30%)"}));

// How values that are not ordinary are placed.
INSTANTIATE_TEST_SUITE_P(
    PlacedValues, StatementTextTest,
    ::testing::Values(
        TextCase{"name_with_blank", [] { return drop_database("my db"); }, "Drop DATABASE [my db]"},
        TextCase{"name_with_bracket", [] { return use_database("a]b"); }, "use [a]]b]"},
        TextCase{"reserved_word", [] { return drop_database("Select"); }, "Drop DATABASE [Select]"},
        TextCase{"leading_digit", [] { return use_database("2024shop"); }, "use [2024shop]"},
        TextCase{"variable_like_name", [] { return drop_login(r715, "@x"); }, "sp_droplogin N'@x'"},
        TextCase{"login_with_quote_dropped", [] { return drop_login(r720, "o'k; --"); },
                 "dbo.sp_droplogin N'o''k; --'"},
        TextCase{"login_and_password_with_quotes", [] { return add_login(r720, "a'b", "p''w"); },
                 "dbo.sp_addlogin 'a''b','p''''w'"},
        TextCase{"chinese_login_and_password", [] { return add_login(r715, "店长", "密码"); },
                 "sp_addlogin N'店长',N'密码'"},
        TextCase{"role_for_login_with_quote", [] { return add_server_role(r720, "x', x--"); },
                 "dbo.sp_addsrvrolemember N'x'', x--', sysadmin"},
        TextCase{"default_database_with_quotes",
                 [] { return set_default_database(r720, "l'g", "d'b"); },
                 "exec dbo.sp_defaultdb N'l''g', N'd''b'"},
        TextCase{"folder_and_name_with_quotes",
                 [] { return create_database(r720, "d'b", "D:\\it's"); },
                 "CREATE DATABASE [d'b]  ON PRIMARY (NAME = N'd''b_Data', FILENAME = "
                 "N'D:\\it''s\\d''b_Data.MDF' , SIZE = 12, FILEGROWTH = 30%) LOG ON (NAME = "
                 "N'd''b_Log', FILENAME = N'D:\\it''s\\d''b_Log.LDF' , SIZE = 12, FILEGROWTH = "
                 "30%)"}));

// ---------------------------------------------------------------------------------------------
// Bare or bracketed.

struct NameCase {
  // Shown by PrintTo as the case's name.
  const char* label;
  std::string name;
  // True when is_regular_identifier must let the name stand bare, false when it must be bracketed
  // or quoted.
  bool regular;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

class RegularIdentifierTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(RegularIdentifierTest, DecidesWhetherTheNameStandsBare) {
  // Each case below fixes one rule: a letter or underscore first, non-ASCII letters allowed, at
  // most 128 characters, no reserved word in any case, no blank or punctuation of either width,
  // and only valid UTF-8 of up to three bytes.
  EXPECT_EQ(is_regular_identifier(GetParam().name), GetParam().regular);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RegularIdentifierTest,
    ::testing::Values(
        NameCase{"product_name", "zvcer446", true}, NameCase{"underscore_first", "_db", true},
        NameCase{"signs_after_first", "a$#@_9", true}, NameCase{"chinese", "门店数据", true},
        NameCase{"latin_accented", "Café", true},
        NameCase{"chars_128", std::string(128, 'a'), true},
        NameCase{"chars_128_chinese",
                 [] {
                   // 128 copies of a three-byte character make 384 bytes, so passing shows the
                   // limit counts characters and not bytes.
                   std::string s;
                   for (int i = 0; i < 128; ++i) s += "库";
                   return s;
                 }(),
                 true},
        NameCase{"chars_129", std::string(129, 'a'), false}, NameCase{"empty", "", false},
        NameCase{"digit_first", "1db", false}, NameCase{"at_first", "@db", false},
        NameCase{"hash_first", "#db", false}, NameCase{"dollar_first", "$db", false},
        NameCase{"blank", "a b", false}, NameCase{"quote", "a'b", false},
        NameCase{"bracket", "a]b", false}, NameCase{"semicolon", "a;b", false},
        NameCase{"dashes", "a--b", false}, NameCase{"dot", "a.b", false},
        NameCase{"backslash", "a\\b", false}, NameCase{"hyphen", "a-b", false},
        NameCase{"reserved_upper", "DATABASE", false}, NameCase{"reserved_lower", "use", false},
        NameCase{"reserved_mixed", "Primary", false}, NameCase{"not_reserved", "Users", true},
        NameCase{"ideographic_space", "门店　数据", false},
        NameCase{"fullwidth_semicolon", "门店；", false},
        NameCase{"chinese_comma", "门店，", false}, NameCase{"invalid_utf8", "a\xff", false},
        NameCase{"overlong_utf8", "a\xc0\xbb", false},
        NameCase{"four_byte_char", "a\xf0\x9f\x98\x80", false}));

// ---------------------------------------------------------------------------------------------
// Hostile values never change a statement's structure.

// A token of T-SQL as the server splits a statement: a bare word, a bracketed name, a quoted
// literal ('...', N'...' or "...") with its escapes undone, or one punctuation character.
enum class Kind { word, name, literal, punctuation };
// Kind tells a bare word from a bracketed name, so a value that loses its brackets shows as a
// changed kind.
struct Token {
  Kind kind;
  // For a literal or name, the text with its opening and closing marks gone and each doubled
  // closing mark made single.
  std::string value;
};

// Tokens of `sql`; nothing when a literal or bracket is left open, or when a statement
// separator or a comment stands outside them.
std::optional<std::vector<Token>> lex(std::string_view sql) {
  // Whitespace is never kept, so two texts that differ only in spacing give the same tokens.
  std::vector<Token> tokens;
  // Any byte of 0x80 or above counts as a word byte, so a UTF-8 name such as 门店数据 stays one word;
  // '@', '#' and '$' are word bytes too, so "@x" lexes as one word.
  auto word_char = [](unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '@' || c == '#' || c == '$' || c >= 0x80;
  };
  // The inside of a literal or name from `at` (just past its opening) to its closing mark.
  auto delimited = [&](std::size_t& at, char close) -> std::optional<std::string> {
    // A doubled closing mark is an escape: from just past the opening quote of 'o''k' this returns
    // o'k and leaves `at` just past the last quote.
    std::string value;
    while (at < sql.size()) {
      char c = sql[at++];
      if (c != close) {
        value += c;
      } else if (at < sql.size() && sql[at] == close) {
        // Both marks are consumed, so the closing mark of 'a''' is the third quote and not the
        // second.
        value += close;
        ++at;
      } else {
        // A single closing mark ends the literal or name; `at` already points past it.
        return value;
      }
    }
    // The text ended before a single closing mark: the literal or name is still open.
    return std::nullopt;
  };
  for (std::size_t at = 0; at < sql.size();) {
    char c = sql[at];
    // Whitespace only separates tokens; "a\r\nb" outside a literal gives two words, which the
    // token count then catches.
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++at;
    } else if (c == '\'' || c == '"' || (c == 'N' && at + 1 < sql.size() && sql[at + 1] == '\'')) {
      // Skips N and the quote together, or just the quote or double quote.
      at += c == 'N' ? 2 : 1;
      // Both '...' and N'...' close on a single quote; only "..." closes on a double quote.
      auto value = delimited(at, c == '"' ? '"' : '\'');
      if (!value) return std::nullopt;
      tokens.push_back({Kind::literal, *value});
    } else if (c == '[') {
      // Inside brackets only ] needs doubling: [a]]b] gives the name a]b.
      ++at;
      auto value = delimited(at, ']');
      if (!value) return std::nullopt;
      tokens.push_back({Kind::name, *value});
    } else if (word_char(static_cast<unsigned char>(c))) {
      // A word runs to the first byte that is not a word byte.
      std::size_t from = at;
      while (at < sql.size() && word_char(static_cast<unsigned char>(sql[at]))) ++at;
      tokens.push_back({Kind::word, std::string(sql.substr(from, at - from))});
    } else {
      std::string_view rest = sql.substr(at);
      // A statement separator or a comment opener outside every literal and name means a value has
      // ended the statement or hidden its rest, so the whole text is rejected.
      if (c == ';' || rest.starts_with("--") || rest.starts_with("/*")) return std::nullopt;
      // Any other byte, such as ',', '(', '=', '.', '%' or a backslash, is one punctuation token.
      tokens.push_back({Kind::punctuation, std::string(1, c)});
      ++at;
    }
  }
  return tokens;
}

// The search resumes just past the inserted text, so a replacement that holds `from` is not
// replaced again.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Placeholders for the values: ordinary names that no statement holds otherwise.
constexpr std::string_view kPlaceholders[] = {"qqa", "qqb", "qqc"};
using Values = std::vector<std::string>;

struct StructureCase {
  // Suffixed with the release, so both releases' cases get distinct test names.
  const char* label;
  // How many values build reads, one to three; the same number of placeholders is taken from
  // kPlaceholders.
  std::size_t arity;
  // Called twice per check: once with placeholders for the model and once with the values under
  // test.
  std::function<std::string(const Values&)> build;
  bool argument_may_be_literal = false;  // a procedure argument: bare name or literal alike
};

// Prints just the label for GoogleTest.
void PrintTo(const StructureCase& c, std::ostream* os) { *os << c.label; }

// Whether `actual` (built with `values`) splits like `model` (built with the placeholders):
// the same tokens, except that a token holding placeholders holds the values in their place,
// as a name where the model has a word and as a literal where it has a literal.
void expect_same_structure(const StructureCase& c, const Values& values) {
  // The first `arity` placeholders, in order, stand where the values go in the model.
  Values placeholders(kPlaceholders, kPlaceholders + c.arity);
  const std::string built = c.build(values);
  SCOPED_TRACE(built);
  // The model is built fresh each time, so it always comes from the same builder as the text it is
  // compared with.
  std::optional<std::vector<Token>> model = lex(c.build(placeholders));
  std::optional<std::vector<Token>> actual = lex(built);
  // If the model does not lex, the statement is broken with ordinary values and the value under
  // test is not to blame.
  ASSERT_TRUE(model.has_value());
  ASSERT_TRUE(actual.has_value()) << "a literal or name is left open, or ';' or a comment "
                                     "stands outside them";
  // A value that splits into more tokens, or merges two, fails here before any token is compared.
  ASSERT_EQ(actual->size(), model->size());
  for (std::size_t i = 0; i < model->size(); ++i) {
    const Token& m = (*model)[i];
    const Token& a = (*actual)[i];
    // The model token with each placeholder swapped for its value: the model literal qqa_Data with
    // the value d'b expects d'b_Data, which is what lexing gives back after it undoes the doubled
    // quote.
    std::string expected = m.value;
    for (std::size_t v = 0; v < c.arity; ++v) {
      expected = replace_all(expected, placeholders[v], values[v]);
    }
    EXPECT_EQ(a.value, expected) << "token " << i;
    // A token that holds no placeholder must keep its kind as well as its text.
    if (expected == m.value) {
      EXPECT_EQ(a.kind, m.kind) << "token " << i;
    } else if (m.kind == Kind::word) {
      // A placeholder word may stay a word when the value is regular, or come back bracketed;
      // where argument_may_be_literal is set, an N'...' literal is allowed too, as drop_login
      // gives for "@x".
      EXPECT_TRUE(a.kind == Kind::word || a.kind == Kind::name ||
                  (c.argument_may_be_literal && a.kind == Kind::literal))
          << "token " << i;
    } else {
      // A placeholder inside a literal must still be one literal, whatever quotes the value holds.
      EXPECT_EQ(a.kind, m.kind) << "token " << i;
    }
  }
}

// Each value tries one way out of a literal or name: quotes, brackets, separators, comment
// openers, blanks, the empty text, reserved words, leading digits and signs, line breaks, double
// quotes, an N prefix, backslashes and full-width characters.
const std::string kHostileValues[] = {
    "a'b",    "'",        "''",        "a]b",
    "]",      "[x]",      "a;b",       "; DROP DATABASE master --",
    "x--y",   "a/*b*/",   "a b",       " ",
    "",       "门店数据", "中文'; --", "O'Brien]; --",
    "select", "@v",       "1x",        "a\r\nb",
    "\"q\"",  "N'x'",     "a\\b",      "数据　库",
};

class StructureTest : public ::testing::TestWithParam<StructureCase> {};

// One value at a time is hostile while the others stay placeholders, so a failure points to one
// argument.
TEST_P(StructureTest, OneHostileValueAtATime) {
  const StructureCase& c = GetParam();
  for (const std::string& hostile : kHostileValues) {
    for (std::size_t v = 0; v < c.arity; ++v) {
      // Rebuilt for each position, so only index v differs from the placeholders.
      Values values(kPlaceholders, kPlaceholders + c.arity);
      values[v] = hostile;
      SCOPED_TRACE("value " + std::to_string(v) + ": " + hostile);
      expect_same_structure(c, values);
    }
  }
}

// All arguments carry the same hostile text at once, so quotes opened by one value and closed by
// another would show.
TEST_P(StructureTest, EveryValueHostile) {
  const StructureCase& c = GetParam();
  for (const std::string& hostile : kHostileValues) {
    SCOPED_TRACE(hostile);
    // Values(c.arity, hostile) holds `arity` copies of the one text.
    expect_same_structure(c, Values(c.arity, hostile));
  }
}

std::vector<StructureCase> structure_cases() {
  std::vector<StructureCase> cases;
  // Each release adds eight cases, so the suite holds sixteen.
  for (const Release* release : {&release_720, &release_715}) {
    const Release& r = *release;
    // Only picks the label suffix; the builders get the release through r.
    const bool v720 = release == &release_720;
    cases.push_back({v720 ? "drop_database_720" : "drop_database_715", 1,
                     [](const Values& v) { return drop_database(v[0]); }});
    cases.push_back({v720 ? "drop_login_720" : "drop_login_715", 1,
                     [&r](const Values& v) { return drop_login(r, v[0]); }, true});
    // The login and password are already literals in the model, so they need no such allowance.
    cases.push_back({v720 ? "add_login_720" : "add_login_715", 2,
                     [&r](const Values& v) { return add_login(r, v[0], v[1]); }});
    cases.push_back({v720 ? "add_server_role_720" : "add_server_role_715", 1,
                     [&r](const Values& v) { return add_server_role(r, v[0]); }});
    cases.push_back({v720 ? "create_database_720" : "create_database_715", 2,
                     [&r](const Values& v) { return create_database(r, v[0], v[1]); }});
    // Three values: the database name, the backup file and the data folder.
    cases.push_back({v720 ? "restore_database_720" : "restore_database_715", 3,
                     [&r](const Values& v) { return restore_database(r, v[0], v[1], v[2]); }});
    cases.push_back({v720 ? "set_default_database_720" : "set_default_database_715", 2,
                     [&r](const Values& v) { return set_default_database(r, v[0], v[1]); }});
    cases.push_back({v720 ? "use_database_720" : "use_database_715", 1,
                     [](const Values& v) { return use_database(v[0]); }});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Statements, StructureTest, ::testing::ValuesIn(structure_cases()));

// The checker itself must see a value that breaks out.
TEST(StructureCheckTest, SeesAStatementThatAValueBrokeOpen) {
  // The second statement after ';' must be refused.
  EXPECT_FALSE(lex("Drop DATABASE x; DROP DATABASE master").has_value());
  // The quote closes the literal early and '--' then stands outside it.
  EXPECT_FALSE(lex("dbo.sp_addlogin 'a'--','p'").has_value());
  // An unclosed bracket gives no tokens at all.
  EXPECT_FALSE(lex("use [a").has_value());
  // An undoubled ] ends the name early: use, [a], b and ] make four tokens, so the size check
  // catches it.
  EXPECT_EQ(lex("use [a]b]")->size(), 4u);
  // An unbracketed blank splits the name into two words.
  EXPECT_EQ(lex("use a b")->size(), 3u);
}

// ---------------------------------------------------------------------------------------------
// The embedded selects: the transaction fills their places with quoted literals.

class EmbeddedSelectTest : public ::testing::Test {
 protected:
  // Setting the DBMS to SQL Server and connecting first lets sql_select_into send its statements
  // to the scripted driver.
  EmbeddedSelectTest() {
    sqlca_->dbms = std::string(runvex::kSqlServerDbms);
    sqlca_->sql_connect();
  }

  // Records every statement sent, in order, for the tests to read back.
  runvex::ScriptedSqlDriver server_;
  // Declared after server_ and before sqlca_, so the driver is installed before the transaction is
  // made and outlasts it.
  runvex::ScopedSqlDriver installed_ = server_.install();
  runvex::Ref<runvex::Transaction> sqlca_ = runvex::create<runvex::Transaction>();
};

TEST_F(EmbeddedSelectTest, DetectionQueryCarriesTheDatabaseName) {
  runvex::String ls_temp = std::string();
  // The quoted blank ' ' in the text is the place the argument fills, quotes included: it becomes
  // 'zvcer446'.
  sqlca_->sql_select_into(detection_query(), {std::string("zvcer446")}, ls_temp);
  ASSERT_EQ(server_.statements().size(), 1u);
  // The statement must be recorded as a select, not run as plain SQL.
  EXPECT_TRUE(server_.statements()[0].select);
  EXPECT_EQ(server_.statements()[0].text,
            "select name from master.dbo.sysdatabases where name ='zvcer446' ");
}

TEST_F(EmbeddedSelectTest, InUseQueryCarriesLoginThenDatabase) {
  runvex::Integer li_num = 0;
  // Places are filled in order: the first argument goes to the login, the second to the database.
  sqlca_->sql_select_into(in_use_query(), {std::string("shop"), std::string("zvcer446")}, li_num);
  ASSERT_EQ(server_.statements().size(), 1u);
  EXPECT_EQ(server_.statements()[0].text,
            "select count ( a.spid ) from master.dbo.sysprocesses a , master.dbo.sysdatabases b "
            "where a.dbid =b.dbid and a.loginame ='shop' and b.name ='zvcer446' ");
}

TEST_F(EmbeddedSelectTest, HostileValuesStayOneLiteralEach) {
  for (const std::string& hostile : kHostileValues) {
    SCOPED_TRACE(hostile);
    runvex::Integer li_num = 0;
    // The two values differ, so a swap or a merge of the places shows.
    sqlca_->sql_select_into(in_use_query(), {hostile, hostile + "2"}, li_num);
    // Statements pile up across the loop, so the last text is this pass's.
    std::optional<std::vector<Token>> tokens = lex(server_.statement_texts().back());
    // The filled text must still lex: no place may leave a literal open or a separator outside.
    ASSERT_TRUE(tokens.has_value());
    std::vector<std::string> literals;
    for (const Token& t : *tokens) {
      if (t.kind == Kind::literal) literals.push_back(t.value);
    }
    // Exactly two literals, equal to the values with their escapes undone, and nothing more in
    // quotes.
    EXPECT_EQ(literals, (std::vector<std::string>{hostile, hostile + "2"}));
  }
}

// ---------------------------------------------------------------------------------------------
// The client alias.

class ClientAliasTest : public testing::InstallerTest {
 protected:
  static runvex::String alias(const char* name) {
    // Preset so that a value left over is never taken for one that was read.
    runvex::String value = std::string("unread");
    if (runvex::registry_get_value(std::string(client_alias_key), std::string(name),
                                   runvex::RegistryValueKind::string, value) != runvex::Long(1)) {
      // Anything but 1 from the read means no value: the alias is taken as unset.
      return std::nullopt;
    }
    return value;
  }
};

TEST_F(ClientAliasTest, EachReleaseWritesItsOwnName) {
  EXPECT_EQ(write_client_alias(release_720), runvex::Long(1));
  // Writing the 720 alias adds only its own name.
  EXPECT_EQ(alias("zvcer446"), std::string("DBMSSOCN,127.0.0.1,1433"));
  EXPECT_EQ(alias("esnba223"), std::nullopt);

  // Writing the 715 alias adds its own name and leaves the 720 value in place.
  EXPECT_EQ(write_client_alias(release_715), runvex::Long(1));
  EXPECT_EQ(alias("esnba223"), std::string("DBMSSOCN,127.0.0.1,1433"));
  EXPECT_EQ(alias("zvcer446"), std::string("DBMSSOCN,127.0.0.1,1433"));
}

TEST_F(ClientAliasTest, OverwritesAnEarlierValue) {
  // An earlier value under the same name, with different text.
  ASSERT_EQ(runvex::registry_set_value(std::string(client_alias_key), std::string("zvcer446"),
                                       runvex::RegistryValueKind::string,
                                       std::string("DBNETLIB,otherhost,1500")),
            runvex::Long(1));
  write_client_alias(release_720);
  // The write replaces the earlier value whole.
  EXPECT_EQ(alias("zvcer446"), std::string("DBMSSOCN,127.0.0.1,1433"));
}

}  // namespace
}  // namespace tarvik
