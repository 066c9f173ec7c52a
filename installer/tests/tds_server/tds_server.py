#!/usr/bin/env python3
# tds_server.py: a small SQL Server stand-in speaking TDS 7.4 on 127.0.0.1, for the installer's tests.
"""A SQL Server stand-in for tests and for trying the installer without a server.

It is no SQL engine: it knows the statements the installer sends (and their quoted and
bracketed variants), keeps a small catalogue (databases with their files, owner and
tables, logins with passwords, server roles and default databases, sessions) and
answers over TDS 7.4 as FreeTDS's DB-Library expects: pre-login without encryption,
login with the password checked, batches answered with result sets, row counts, errors
and messages, the database change of `use`, and attention (cancel).

Usage:
  tds_server.py [--seed FILE] [--state FILE] [--lifetime S] [--idle S] [--port N]

It binds 127.0.0.1 (a free port unless --port is given), prints "port <n>" on stdout
and then reads commands on stdin, one per line:
  state   print the catalogue as one line of JSON
  stop    print it and stop
End of input stops the server as well, as do the lifetime and the idle time (no client
traffic and no command for that long). --state writes the final catalogue to a file.

The seed (JSON) names what the server starts with; everything is optional:
  {"logins": [{"name": "sa", "password": "pw", "roles": ["sysadmin"],
               "default_database": "master"}],
   "databases": [{"name": "shop", "owner": "sa",
                  "files": [{"logical": "shop_data", "physical": "C:\\d\\shop.MDF",
                             "type": "data"}],
                  "tables": {"t_sys_system": {"columns": ["sys_var_id", ...],
                                              "key": ["sys_var_id"], "rows": [{...}]}}}],
   "sessions": [{"login": "shop", "database": "shop"}],
   "drives": {"C": "/tmp/c"},
   "vanish": {"after": "create_database", "count": 1, "reply": true},
   "server_name": "TESTSQL"}
The system databases master, model, msdb and tempdb are always there. Without a seed
the one login is "sa" with the password "sa". Drive letters in file names map to
directories as the installer maps them: "drives", else RUNVEX_DRIVE_<letter>, else "/".
"vanish" makes the server drop every connection and stop listening once it has run
`count` statements of that kind ("reply": whether the last one is still answered).

A backup file that RESTORE reads is JSON: {"tds_test_backup": 1, "database": "...",
"files": [{"logical", "physical", "type"}], "tables": {...}}.
"""

import argparse
import copy
import json
import os
import select
import selectors
import socket
import struct
import sys
import time
import traceback

# ---------------------------------------------------------------------------------------------
# TDS framing and tokens

PACKET_SQL_BATCH = 0x01
PACKET_RPC = 0x03
PACKET_REPLY = 0x04
PACKET_ATTENTION = 0x06
PACKET_LOGIN7 = 0x10
PACKET_PRELOGIN = 0x12
STATUS_EOM = 0x01
HEADER_SIZE = 8

TOKEN_COLMETADATA = 0x81
TOKEN_RETURNSTATUS = 0x79
TOKEN_ERROR = 0xAA
TOKEN_INFO = 0xAB
TOKEN_LOGINACK = 0xAD
TOKEN_ROW = 0xD1
TOKEN_ENVCHANGE = 0xE3
TOKEN_DONE = 0xFD
TOKEN_DONEPROC = 0xFE

DONE_FINAL = 0x0000
DONE_MORE = 0x0001
DONE_ERROR = 0x0002
DONE_COUNT = 0x0010
DONE_ATTN = 0x0020

CMD_SELECT = 0xC1
CMD_INSERT = 0xC3
CMD_DELETE = 0xC4

ENV_DATABASE = 1
ENV_LANGUAGE = 2
ENV_PACKET_SIZE = 4
ENV_COLLATION = 7

TYPE_INTN = 0x26
TYPE_NVARCHAR = 0xE7

# Chinese_PRC_CI_AS: LCID 0x0804, case-, kana- and width-insensitive, sort id 0.
COLLATION = bytes([0x04, 0x08, 0xD0, 0x00, 0x00])
TDS_VERSION_74 = bytes([0x74, 0x00, 0x00, 0x04])
SERVER_VERSION = bytes([14, 0, 0x0C, 0x00])  # 14.0.3072
MAX_MESSAGE = 1 << 20  # a client message larger than this is refused
MAX_STATEMENT_LOG = 10000


def ucs2(text):
    return text.encode("utf-16-le")


def b_varchar(text):
    data = ucs2(text)
    return struct.pack("<B", len(data) // 2) + data


def us_varchar(text):
    data = ucs2(text)
    return struct.pack("<H", len(data) // 2) + data


class Tokens:
    """The tokens of one reply, in order."""

    def __init__(self):
        self.data = bytearray()
        self.last_done = None

    def envchange(self, kind, new, old):
        if kind == ENV_COLLATION:
            body = struct.pack("<B", kind) + struct.pack("<B", len(new)) + new + struct.pack("<B", len(old)) + old
        else:
            body = struct.pack("<B", kind) + b_varchar(new) + b_varchar(old)
        self.data += struct.pack("<BH", TOKEN_ENVCHANGE, len(body)) + body

    def message(self, number, state, severity, text, server, procedure="", line=1):
        token = TOKEN_ERROR if severity > 10 else TOKEN_INFO
        body = (struct.pack("<iBB", number, state, severity) + us_varchar(text) + b_varchar(server)
                + b_varchar(procedure) + struct.pack("<i", line))
        self.data += struct.pack("<BH", token, len(body)) + body

    def loginack(self):
        body = struct.pack("<B", 1) + TDS_VERSION_74 + b_varchar("Microsoft SQL Server") + SERVER_VERSION
        self.data += struct.pack("<BH", TOKEN_LOGINACK, len(body)) + body

    def table(self, columns, rows):
        """A result set; columns are (name, "nvarchar" | "int"), rows lists of str, int or None."""
        self.data += struct.pack("<BH", TOKEN_COLMETADATA, len(columns))
        for name, kind in columns:
            if kind == "int":
                self.data += struct.pack("<IHBB", 0, 0x0001, TYPE_INTN, 4)
            else:
                self.data += struct.pack("<IHBH", 0, 0x0001, TYPE_NVARCHAR, 256) + COLLATION
            self.data += b_varchar(name)
        for row in rows:
            self.data += struct.pack("<B", TOKEN_ROW)
            for (_, kind), value in zip(columns, row):
                if kind == "int":
                    self.data += b"\x00" if value is None else struct.pack("<Bi", 4, value)
                elif value is None:
                    self.data += struct.pack("<H", 0xFFFF)
                else:
                    data = ucs2(value)
                    self.data += struct.pack("<H", len(data)) + data

    def return_status(self, value):
        self.data += struct.pack("<Bi", TOKEN_RETURNSTATUS, value)

    def done(self, status, command=0, count=0, token=TOKEN_DONE):
        self.last_done = len(self.data)
        self.data += struct.pack("<BHHQ", token, status, command, count)

    def reply(self):
        """The tokens with the last DONE marked final (every statement writes DONE_MORE)."""
        if self.last_done is None:
            self.done(DONE_FINAL)
        data = bytearray(self.data)
        status = struct.unpack_from("<H", data, self.last_done + 1)[0]
        struct.pack_into("<H", data, self.last_done + 1, status & ~DONE_MORE)
        return bytes(data)


def packets(kind, payload, packet_size, spid):
    """The payload cut into packets of at most packet_size bytes."""
    room = packet_size - HEADER_SIZE
    out = bytearray()
    chunks = [payload[i:i + room] for i in range(0, len(payload), room)] or [b""]
    for number, chunk in enumerate(chunks):
        status = STATUS_EOM if number == len(chunks) - 1 else 0
        out += struct.pack(">BBHHBB", kind, status, HEADER_SIZE + len(chunk), spid, (number + 1) % 256, 0)
        out += chunk
    return bytes(out)


def prelogin_reply():
    # Version, encryption not supported, instance accepted, no thread id, no MARS.
    options = [(0x00, SERVER_VERSION + b"\x00\x00"), (0x01, b"\x02"), (0x02, b"\x00"), (0x03, b""),
               (0x04, b"\x00")]
    offset = len(options) * 5 + 1
    head, body = bytearray(), bytearray()
    for token, data in options:
        head += struct.pack(">BHH", token, offset + len(body), len(data))
        body += data
    return bytes(head) + b"\xFF" + bytes(body)


def decode_password(data):
    return bytes((((b ^ 0xA5) & 0x0F) << 4) | ((b ^ 0xA5) >> 4) for b in data).decode("utf-16-le", "replace")


def parse_login7(data):
    if len(data) < 94:
        raise ValueError("short login")
    fields = {}
    names = ["host", "user", "password", "application", "server", "extension", "library", "language",
             "database"]
    for index, name in enumerate(names):
        offset, length = struct.unpack_from("<HH", data, 36 + 4 * index)
        raw = data[offset:offset + 2 * length]
        if name == "password":
            fields[name] = decode_password(raw)
        elif name != "extension":
            fields[name] = raw.decode("utf-16-le", "replace")
    fields["packet_size"] = struct.unpack_from("<I", data, 8)[0]
    fields["odbc"] = bool(data[25] & 0x02)
    return fields


def batch_text(data):
    # TDS 7.2 and later put ALL_HEADERS first; its first field is its own length.
    if len(data) >= 4:
        total = struct.unpack_from("<I", data, 0)[0]
        if 4 <= total <= len(data) and total < 256:
            data = data[total:]
    return data.decode("utf-16-le", "replace")


# ---------------------------------------------------------------------------------------------
# Statements: a tokenizer and the shapes of the statements the server knows


class SqlError(Exception):
    """A statement refused: its messages as (number, state, severity, text), last one last."""

    def __init__(self, *messages):
        super().__init__(messages[0][3])
        self.messages = list(messages)


def syntax_error(near):
    return SqlError((102, 1, 15, "Incorrect syntax near '%s'." % near))


class Token:
    def __init__(self, kind, value, text):
        self.kind = kind  # "str", "qstr", "name", "word", "num", "punct"
        self.value = value
        self.text = text

    def is_word(self, *words):
        return self.kind == "word" and self.value.lower() in words


def tokenize(text):
    tokens = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif text.startswith("--", i):
            end = text.find("\n", i)
            i = n if end < 0 else end + 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise SqlError((113, 1, 15, "Missing end comment mark '*/'."))
            i = end + 2
        elif c == "'" or (c in "Nn" and text.startswith("'", i + 1)):
            start = i
            i += 1 if c == "'" else 2
            value = []
            while True:
                if i >= n:
                    raise SqlError((105, 1, 15, "Unclosed quotation mark after the character string '%s'."
                                    % "".join(value)))
                if text[i] == "'":
                    if text.startswith("''", i):
                        value.append("'")
                        i += 2
                        continue
                    i += 1
                    break
                value.append(text[i])
                i += 1
            tokens.append(Token("str", "".join(value), text[start:i]))
        elif c in "[\"":
            close = "]" if c == "[" else '"'
            start = i
            i += 1
            value = []
            while True:
                if i >= n:
                    raise SqlError((105, 1, 15, "Unclosed quotation mark after the character string '%s'."
                                    % "".join(value)))
                if text[i] == close:
                    if text.startswith(close * 2, i):
                        value.append(close)
                        i += 2
                        continue
                    i += 1
                    break
                value.append(text[i])
                i += 1
            tokens.append(Token("name" if c == "[" else "qstr", "".join(value), text[start:i]))
        elif c.isdigit():
            start = i
            while i < n and (text[i].isdigit() or text[i] == "."):
                i += 1
            tokens.append(Token("num", text[start:i], text[start:i]))
        elif c.isalpha() or c in "_@#":
            start = i
            while i < n and (text[i].isalnum() or text[i] in "_@#$"):
                i += 1
            tokens.append(Token("word", text[start:i], text[start:i]))
        else:
            tokens.append(Token("punct", c, c))
            i += 1
    return tokens


class Parser:
    """Reads statements from the tokens of a batch; every miss is a syntax error."""

    def __init__(self, tokens, quoted_identifier):
        self.tokens = tokens
        self.at = 0
        self.quoted_identifier = quoted_identifier

    def peek(self, ahead=0):
        index = self.at + ahead
        return self.tokens[index] if index < len(self.tokens) else None

    def done(self):
        return self.at >= len(self.tokens)

    def fail(self):
        token = self.peek()
        if token is None:
            return syntax_error(self.tokens[-1].text if self.tokens else "")
        return syntax_error(token.text)

    def next(self):
        token = self.peek()
        if token is None:
            raise self.fail()
        self.at += 1
        return token

    def accept_word(self, *words):
        token = self.peek()
        if token is not None and token.is_word(*words):
            self.at += 1
            return token
        return None

    def expect_word(self, *words):
        token = self.accept_word(*words)
        if token is None:
            raise self.fail()
        return token

    def accept_punct(self, mark):
        token = self.peek()
        if token is not None and token.kind == "punct" and token.value == mark:
            self.at += 1
            return True
        return False

    def expect_punct(self, mark):
        if not self.accept_punct(mark):
            raise self.fail()

    def name(self):
        token = self.peek()
        if token is not None and (token.kind in ("word", "name")
                                  or (token.kind == "qstr" and self.quoted_identifier)):
            self.at += 1
            return token.value
        raise self.fail()

    def dotted_name(self):
        parts = [self.name()]
        while self.accept_punct("."):
            parts.append(self.name())
        return parts

    def expect_path(self, path):
        """A dotted name such as master.dbo.sysdatabases, each part bare or bracketed."""
        parts = self.dotted_name()
        if [p.lower() for p in parts] != path:
            raise syntax_error(".".join(parts))

    def string(self):
        token = self.peek()
        if token is not None and token.kind == "str":
            self.at += 1
            return token.value
        raise self.fail()

    def value(self):
        """A literal: a string, a number, NULL, or a double-quoted string while QUOTED_IDENTIFIER is off."""
        token = self.peek()
        if token is None:
            raise self.fail()
        if token.kind == "str" or token.kind == "num":
            self.at += 1
            return token.value
        if token.kind == "qstr":
            self.at += 1
            if self.quoted_identifier:
                raise SqlError((207, 1, 16, "Invalid column name '%s'." % token.value))
            return token.value
        if token.is_word("null"):
            self.at += 1
            return None
        raise self.fail()

    def argument(self):
        """A procedure argument: a literal or a bare word, which stands for its own text."""
        token = self.peek()
        if token is not None and token.kind in ("word", "name") and not token.is_word("null"):
            self.at += 1
            return token.value
        return self.value()

    def skip_separators(self):
        while self.accept_punct(";"):
            pass


def same(a, b):
    """Names compare as the server's case-insensitive collation compares them, trailing blanks ignored."""
    return a is not None and b is not None and a.rstrip(" ").casefold() == b.rstrip(" ").casefold()


def statement(kind, **fields):
    fields["kind"] = kind
    return fields


PROCEDURES = ("sp_addlogin", "sp_droplogin", "sp_addsrvrolemember", "sp_defaultdb")


def parse_procedure(p):
    start = p.at
    parts = p.dotted_name()
    if len(parts) > 3 or parts[-1].lower() not in PROCEDURES or any(
            x.lower() not in ("master", "dbo") for x in parts[:-1]):
        p.at = start
        raise p.fail()
    arguments = []
    if not p.done() and not p.peek().kind == "punct":
        token = p.peek()
        if not (token.kind == "word" and token.value.lower() in STATEMENT_WORDS):
            arguments.append(p.argument())
            while p.accept_punct(","):
                arguments.append(p.argument())
    return statement(parts[-1].lower(), arguments=arguments)


STATEMENT_WORDS = ("select", "drop", "create", "restore", "use", "delete", "insert", "set", "exec",
                   "execute")


def parse_select(p):
    p.expect_word("select")
    if p.accept_word("count"):
        p.expect_punct("(")
        p.expect_path(["a", "spid"])
        p.expect_punct(")")
        p.expect_word("from")
        p.expect_path(["master", "dbo", "sysprocesses"])
        p.expect_word("a")
        p.expect_punct(",")
        p.expect_path(["master", "dbo", "sysdatabases"])
        p.expect_word("b")
        p.expect_word("where")
        p.expect_path(["a", "dbid"])
        p.expect_punct("=")
        p.expect_path(["b", "dbid"])
        p.expect_word("and")
        p.expect_path(["a", "loginame"])
        p.expect_punct("=")
        login = p.value()
        p.expect_word("and")
        p.expect_path(["b", "name"])
        p.expect_punct("=")
        database = p.value()
        return statement("count_sessions", login=login, database=database)
    p.expect_word("name")
    p.expect_word("from")
    p.expect_path(["master", "dbo", "sysdatabases"])
    p.expect_word("where")
    p.expect_word("name")
    p.expect_punct("=")
    return statement("select_database", name=p.value())


def parse_size(p):
    number = p.next()
    if number.kind != "num":
        raise syntax_error(number.text)
    unit = p.accept_word("kb", "mb", "gb", "tb")
    if unit is None and p.accept_punct("%"):
        return number.value + "%"
    return number.value + (unit.value.upper() if unit else "MB")


def parse_filespec(p):
    p.expect_punct("(")
    spec = {}
    while True:
        key = p.expect_word("name", "filename", "size", "maxsize", "filegrowth").value.lower()
        p.expect_punct("=")
        if key == "name":
            token = p.peek()
            spec[key] = p.string() if token is not None and token.kind == "str" else p.name()
        elif key == "filename":
            spec[key] = p.string()
        elif key == "maxsize" and p.accept_word("unlimited"):
            spec[key] = "UNLIMITED"
        else:
            spec[key] = parse_size(p)
        if not p.accept_punct(","):
            break
    p.expect_punct(")")
    if "filename" not in spec:
        raise syntax_error(")")
    return spec


def parse_create(p):
    p.expect_word("create")
    p.expect_word("database")
    name = p.name()
    data, log = [], []
    if p.accept_word("on"):
        p.accept_word("primary")
        data.append(parse_filespec(p))
        while p.accept_punct(","):
            data.append(parse_filespec(p))
        if p.accept_word("log"):
            p.expect_word("on")
            log.append(parse_filespec(p))
            while p.accept_punct(","):
                log.append(parse_filespec(p))
    return statement("create_database", name=name, data=data, log=log)


def parse_restore(p):
    p.expect_word("restore")
    p.expect_word("database")
    name = p.name()
    p.expect_word("from")
    p.expect_word("disk")
    p.expect_punct("=")
    disk = p.string()
    options = {"file": 1, "replace": False, "moves": [], "recovery": True}
    if p.accept_word("with"):
        while True:
            option = p.expect_word("file", "nounload", "unload", "stats", "recovery", "norecovery", "replace",
                                   "move").value.lower()
            if option == "file":
                p.expect_punct("=")
                token = p.next()
                if token.kind != "num":
                    raise syntax_error(token.text)
                options["file"] = int(token.value)
            elif option == "stats":
                if p.accept_punct("="):
                    p.next()
            elif option in ("recovery", "norecovery"):
                options["recovery"] = option == "recovery"
            elif option == "replace":
                options["replace"] = True
            elif option == "move":
                logical = p.string()
                p.expect_word("to")
                options["moves"].append((logical, p.string()))
            if not p.accept_punct(","):
                break
    return statement("restore_database", name=name, disk=disk, **options)


def parse_table_name(p):
    parts = p.dotted_name()
    if len(parts) > 3:
        raise syntax_error(".".join(parts))
    return parts


def parse_delete(p):
    p.expect_word("delete")
    p.accept_word("from")
    table = parse_table_name(p)
    condition = None
    if p.accept_word("where"):
        column = p.name()
        p.expect_punct("=")
        condition = (column, p.value())
    return statement("delete", table=table, condition=condition)


def parse_insert(p):
    p.expect_word("insert")
    p.accept_word("into")
    table = parse_table_name(p)
    columns, values = [], []
    p.expect_punct("(")
    columns.append(p.name())
    while p.accept_punct(","):
        columns.append(p.name())
    p.expect_punct(")")
    p.expect_word("values")
    p.expect_punct("(")
    values.append(p.value())
    while p.accept_punct(","):
        values.append(p.value())
    p.expect_punct(")")
    return statement("insert", table=table, columns=columns, values=values)


def parse_set(p):
    p.expect_word("set")
    option = p.next()
    if option.kind != "word":
        raise syntax_error(option.text)
    if option.value.lower() == "textsize":
        token = p.next()
        if token.kind != "num":
            raise syntax_error(token.text)
        return statement("set", option="textsize", value=token.value)
    setting = p.expect_word("on", "off").value.lower()
    return statement("set", option=option.value.lower(), value=setting)


def parse_batch(text, quoted_identifier):
    """The statements of a batch; a syntax error anywhere refuses the whole batch."""
    p = Parser(tokenize(text), quoted_identifier)
    statements = []
    p.skip_separators()
    while not p.done():
        token = p.peek()
        if token.is_word("exec", "execute"):
            p.at += 1
            statements.append(parse_procedure(p))
        elif token.is_word("select"):
            statements.append(parse_select(p))
        elif token.is_word("drop"):
            p.at += 1
            p.expect_word("database")
            statements.append(statement("drop_database", name=p.name()))
        elif token.is_word("create"):
            statements.append(parse_create(p))
        elif token.is_word("restore"):
            statements.append(parse_restore(p))
        elif token.is_word("use"):
            p.at += 1
            statements.append(statement("use", name=p.name()))
        elif token.is_word("delete"):
            statements.append(parse_delete(p))
        elif token.is_word("insert"):
            statements.append(parse_insert(p))
        elif token.is_word("set"):
            statements.append(parse_set(p))
        elif not statements and token.kind in ("word", "name"):
            # A procedure may be called without EXEC as the first statement of a batch.
            statements.append(parse_procedure(p))
        else:
            raise p.fail()
        p.skip_separators()
    return statements


# ---------------------------------------------------------------------------------------------
# The catalogue and what each statement does to it

SYSTEM_DATABASES = ("master", "model", "msdb", "tempdb")


def native_path(path, drives):
    """A server file name as a path here: drive letters as the installer maps them."""
    if len(path) >= 2 and path[0].isascii() and path[0].isalpha() and path[1] == ":":
        letter = path[0].upper()
        root = drives.get(letter) or os.environ.get("RUNVEX_DRIVE_" + letter) or "/"
        parts = []
        for part in path[2:].replace("\\", "/").split("/"):
            if part == "..":
                if parts:
                    parts.pop()
            elif part and part != ".":
                parts.append(part)
        root = root.rstrip("/") or "/"
        return root + ("" if root.endswith("/") else "/") + "/".join(parts) if parts else root
    return path.replace("\\", "/")


def directory_of(path):
    cut = max(path.rfind("\\"), path.rfind("/"))
    return path[:cut] if cut > 0 else (path[:1] if cut == 0 else ".")


class Catalogue:
    def __init__(self, seed):
        self.server_name = seed.get("server_name", "TESTSQL")
        self.drives = {k.upper(): v for k, v in seed.get("drives", {}).items()}
        self.logins = []
        for login in seed.get("logins", [{"name": "sa", "password": "sa", "roles": ["sysadmin"]}]):
            self.logins.append({"name": login["name"], "password": login.get("password", ""),
                                "roles": list(login.get("roles", [])),
                                "default_database": login.get("default_database", "master")})
        self.databases = []
        for name in SYSTEM_DATABASES:
            if not any(same(d["name"], name) for d in seed.get("databases", [])):
                self.databases.append({"name": name, "owner": "sa", "files": [], "tables": {}})
        for database in seed.get("databases", []):
            self.databases.append({"name": database["name"], "owner": database.get("owner", "sa"),
                                   "files": copy.deepcopy(database.get("files", [])),
                                   "tables": copy.deepcopy(database.get("tables", {}))})
        self.next_spid = 51
        self.phantoms = []
        for session in seed.get("sessions", []):
            self.phantoms.append({"spid": self.take_spid(), "login": session["login"],
                                  "database": session.get("database", "master"), "live": False})
        self.vanish = seed.get("vanish")
        self.kind_counts = {}
        self.statements = []
        self.login_attempts = []
        self.live = []  # sessions of the connections that are logged in

    def take_spid(self):
        spid = self.next_spid
        self.next_spid += 1
        return spid

    def login(self, name):
        return next((l for l in self.logins if same(l["name"], name)), None)

    def database(self, name):
        return next((d for d in self.databases if same(d["name"], name)), None)

    def sessions(self):
        return self.phantoms + self.live

    def is_sysadmin(self, session):
        login = self.login(session["login"])
        return login is not None and any(same(r, "sysadmin") for r in login["roles"])

    def state(self):
        return {"server_name": self.server_name, "logins": self.logins, "databases": self.databases,
                "sessions": [dict(s) for s in self.sessions()], "statements": self.statements,
                "login_attempts": self.login_attempts,
                "vanished": bool(self.vanish and self.vanish.get("done"))}

    # -- logging in

    def authenticate(self, fields):
        """The session for a login, or the SqlError that refuses it."""
        user, database = fields["user"], fields["database"]
        login = self.login(user)
        if login is None or login["password"] != fields["password"]:
            raise SqlError((18456, 1, 14, "Login failed for user '%s'." % user))
        wanted = database or login["default_database"]
        if self.database(wanted) is None:
            if database:
                raise SqlError((4060, 1, 11, 'Cannot open database "%s" requested by the login. The login failed.'
                                % database), (18456, 1, 14, "Login failed for user '%s'." % user))
            raise SqlError((4064, 1, 11, "Cannot open user default database. Login failed."),
                           (18456, 1, 14, "Login failed for user '%s'." % user))
        session = {"spid": self.take_spid(), "login": login["name"], "database": self.database(wanted)["name"],
                   "live": True}
        return session

    # -- statements

    def run(self, session, st, tokens):
        handler = getattr(self, "do_" + st["kind"])
        return handler(session, st, tokens)

    def require_sysadmin(self, session, *messages):
        if not self.is_sysadmin(session):
            raise SqlError(*messages)

    def do_set(self, session, st, tokens):
        if st["option"] == "quoted_identifier":
            session["quoted_identifier"] = st["value"] == "on"
        tokens.done(DONE_MORE)

    def do_select_database(self, session, st, tokens):
        found = self.database(st["name"]) if st["name"] is not None else None
        rows = [[found["name"]]] if found else []
        tokens.table([("name", "nvarchar")], rows)
        tokens.done(DONE_MORE | DONE_COUNT, CMD_SELECT, len(rows))

    def do_count_sessions(self, session, st, tokens):
        count = sum(1 for s in self.sessions() if same(s["login"], st["login"]) and same(s["database"], st["database"])
                    and self.database(s["database"]) is not None)
        tokens.table([("", "int")], [[count]])
        tokens.done(DONE_MORE | DONE_COUNT, CMD_SELECT, 1)

    def do_drop_database(self, session, st, tokens):
        name = st["name"]
        database = self.database(name)
        if database is None or not (self.is_sysadmin(session) or same(database["owner"], session["login"])):
            raise SqlError((3701, 1, 11, "Cannot drop the database '%s', because it does not exist or you do not "
                            "have permission." % name))
        if database["name"].lower() in SYSTEM_DATABASES:
            raise SqlError((3708, 1, 16, "Cannot drop the database '%s' because it is a system database." % name))
        if any(same(s["database"], name) for s in self.sessions()):
            raise SqlError((3702, 4, 16, 'Cannot drop database "%s" because it is currently in use.' % name))
        self.databases.remove(database)
        tokens.done(DONE_MORE)

    def do_sp_addlogin(self, session, st, tokens):
        args = st["arguments"]
        if len(args) < 1 or args[0] is None:
            raise SqlError((201, 4, 16, "Procedure or function 'sp_addlogin' expects parameter '@loginame', "
                            "which was not supplied."))
        self.require_sysadmin(session, (15247, 1, 16, "User does not have permission to perform this action."))
        name = args[0]
        password = args[1] if len(args) > 1 and args[1] is not None else ""
        default = args[2] if len(args) > 2 and args[2] is not None else "master"
        if self.login(name) is not None:
            raise SqlError((15025, 1, 16, "The server principal '%s' already exists." % name))
        if self.database(default) is None:
            raise SqlError((15010, 1, 16, "The database '%s' does not exist. Supply a valid database name. To see "
                            "available databases, use sys.databases." % default))
        self.logins.append({"name": name, "password": password, "roles": [], "default_database": default})

    def do_sp_droplogin(self, session, st, tokens):
        args = st["arguments"]
        name = args[0] if args else None
        self.require_sysadmin(session, (15247, 1, 16, "User does not have permission to perform this action."))
        login = self.login(name) if name is not None else None
        if login is None:
            raise SqlError((15007, 1, 16, "'%s' is not a valid login or you do not have permission." % name))
        if any(same(d["owner"], login["name"]) for d in self.databases):
            raise SqlError((15174, 1, 16, "Login '%s' owns one or more database(s). Change the owner of the "
                            "database(s) before dropping the login." % name))
        if any(same(s["login"], login["name"]) for s in self.sessions()):
            raise SqlError((15434, 1, 16, "Could not drop login '%s' as the user is currently logged in." % name))
        self.logins.remove(login)

    def do_sp_addsrvrolemember(self, session, st, tokens):
        args = st["arguments"]
        if len(args) < 2:
            raise SqlError((201, 4, 16, "Procedure or function 'sp_addsrvrolemember' expects parameter "
                            "'@rolename', which was not supplied."))
        name, role = args[0], args[1]
        if role is None or role.lower() not in ("sysadmin", "securityadmin", "serveradmin", "setupadmin",
                                                "processadmin", "diskadmin", "dbcreator", "bulkadmin"):
            raise SqlError((15412, 1, 11, "'%s' is not a known fixed role." % role))
        self.require_sysadmin(session, (15247, 1, 16, "User does not have permission to perform this action."))
        login = self.login(name) if name is not None else None
        if login is None:
            raise SqlError((15007, 1, 16, "'%s' is not a valid login or you do not have permission." % name))
        if not any(same(r, role) for r in login["roles"]):
            login["roles"].append(role.lower())

    def do_sp_defaultdb(self, session, st, tokens):
        args = st["arguments"]
        if len(args) < 2:
            raise SqlError((201, 4, 16, "Procedure or function 'sp_defaultdb' expects parameter '@defdb', "
                            "which was not supplied."))
        name, database = args[0], args[1]
        login = self.login(name) if name is not None else None
        if login is None or not (self.is_sysadmin(session) or same(login["name"], session["login"])):
            raise SqlError((15007, 1, 16, "'%s' is not a valid login or you do not have permission." % name))
        found = self.database(database) if database is not None else None
        if found is None:
            raise SqlError((15010, 1, 16, "The database '%s' does not exist. Supply a valid database name. To see "
                            "available databases, use sys.databases." % database))
        login["default_database"] = found["name"]

    def file_in_use(self, physical, except_database=None):
        for database in self.databases:
            if database is except_database:
                continue
            for f in database["files"]:
                if same(f.get("physical"), physical):
                    return database
        return None

    def do_create_database(self, session, st, tokens):
        name = st["name"]
        self.require_sysadmin(session, (262, 1, 14, "CREATE DATABASE permission denied in database 'master'."))
        if self.database(name) is not None:
            raise SqlError((1801, 3, 16, "Database '%s' already exists. Choose a different database name." % name))
        files = []
        for kind, specs in (("data", st["data"]), ("log", st["log"])):
            for spec in specs:
                files.append({"logical": spec.get("name", name if kind == "data" else name + "_log"),
                              "physical": spec["filename"], "type": kind, "size": spec.get("size", "")})
        for f in files:
            folder = native_path(directory_of(f["physical"]), self.drives)
            if not os.path.isdir(folder):
                raise SqlError((5133, 1, 16, 'Directory lookup for the file "%s" failed with the operating system '
                                'error 3(The system cannot find the path specified.).' % f["physical"]),
                               (1802, 1, 16, "CREATE DATABASE failed. Some file names listed could not be created. "
                                "Check related errors."))
            if self.file_in_use(f["physical"]) is not None:
                raise SqlError((5170, 1, 16, "Cannot create file '%s' because it already exists. Change the file "
                                "path or the file name, and retry the operation." % f["physical"]),
                               (1802, 4, 16, "CREATE DATABASE failed. Some file names listed could not be created. "
                                "Check related errors."))
        self.databases.append({"name": name, "owner": session["login"], "files": files, "tables": {}})
        tokens.done(DONE_MORE)

    def do_restore_database(self, session, st, tokens):
        name, disk = st["name"], st["disk"]
        terminating = (3013, 1, 16, "RESTORE DATABASE is terminating abnormally.")
        target = self.database(name)
        if not (self.is_sysadmin(session) or (target is not None and same(target["owner"], session["login"]))):
            raise SqlError((3110, 1, 14, "User does not have permission to RESTORE database '%s'." % name),
                           terminating)
        path = native_path(disk, self.drives)
        if not os.path.isfile(path):
            raise SqlError((3201, 2, 16, "Cannot open backup device '%s'. Operating system error 2(The system "
                            "cannot find the file specified.)." % disk), terminating)
        try:
            with open(path, "rb") as f:
                backup = json.loads(f.read().decode("utf-8"))
            if not isinstance(backup, dict) or backup.get("tds_test_backup") != 1:
                raise ValueError("not a backup")
            backup_files = backup["files"]
            source = backup["database"]
        except (ValueError, KeyError, TypeError, OSError):
            raise SqlError((3241, 0, 16, "The media family on device '%s' is incorrectly formed. SQL Server cannot "
                            "process this media family." % disk), terminating)
        if st["file"] != 1:
            raise SqlError((4038, 1, 16, "Cannot find file ID %d on device '%s'." % (st["file"], disk)), terminating)
        if target is not None and not st["replace"] and not same(source, target["name"]):
            raise SqlError((3154, 4, 16, "The backup set holds a backup of a database other than the existing '%s' "
                            "database." % target["name"]), terminating)
        files = [dict(f) for f in backup_files]
        for logical, physical in st["moves"]:
            match = next((f for f in files if same(f.get("logical"), logical)), None)
            if match is None:
                raise SqlError((3234, 2, 16, "Logical file '%s' is not part of database '%s'. Use RESTORE "
                                "FILELISTONLY to list the logical file names." % (logical, name)), terminating)
            match["physical"] = physical
        planning = (3119, 1, 16, "Problems were identified while planning for the RESTORE statement. Previous "
                    "messages provide details.")
        for f in files:
            folder = native_path(directory_of(f["physical"]), self.drives)
            if not os.path.isdir(folder):
                raise SqlError((5133, 1, 16, 'Directory lookup for the file "%s" failed with the operating system '
                                'error 3(The system cannot find the path specified.).' % f["physical"]),
                               (3156, 3, 16, "File '%s' cannot be restored to '%s'. Use WITH MOVE to identify a "
                                "valid location for the file." % (f["logical"], f["physical"])), planning, terminating)
            other = self.file_in_use(f["physical"], target)
            if other is not None:
                raise SqlError((1834, 1, 16, "The file '%s' cannot be overwritten.  It is being used by database "
                                "'%s'." % (f["physical"], other["name"])),
                               (3156, 4, 16, "File '%s' cannot be restored to '%s'. Use WITH MOVE to identify a "
                                "valid location for the file." % (f["logical"], f["physical"])), planning, terminating)
        if target is not None and any(same(s["database"], target["name"]) for s in self.sessions()):
            raise SqlError((3101, 1, 16, "Exclusive access could not be obtained because the database is in use."),
                           terminating)
        for percent in range(10, 101, 10):
            tokens.message(3211, 1, 0, "%d percent processed." % percent, self.server_name)
        for f in files:
            tokens.message(4035, 1, 0, "Processed 160 pages for database '%s', file '%s' on file 1."
                           % (name, f["logical"]), self.server_name)
        tokens.message(3014, 1, 0, "RESTORE DATABASE successfully processed %d pages in 0.012 seconds "
                       "(104.166 MB/sec)." % (160 * len(files)), self.server_name)
        restored = {"name": target["name"] if target else name,
                    "owner": target["owner"] if target else session["login"],
                    "files": [{"logical": f["logical"], "physical": f["physical"], "type": f.get("type", "data")}
                              for f in files],
                    "tables": copy.deepcopy(backup.get("tables", {}))}
        if target is not None:
            self.databases[self.databases.index(target)] = restored
        else:
            self.databases.append(restored)
        tokens.done(DONE_MORE)

    def do_use(self, session, st, tokens):
        database = self.database(st["name"])
        if database is None:
            raise SqlError((911, 1, 16, "Database '%s' does not exist. Make sure that the name is entered "
                            "correctly." % st["name"]))
        if not (self.is_sysadmin(session) or same(database["owner"], session["login"])
                or database["name"].lower() in SYSTEM_DATABASES):
            raise SqlError((916, 1, 14, 'The server principal "%s" is not able to access the database "%s" under '
                            'the current security context.' % (session["login"], database["name"])))
        old = session["database"]
        session["database"] = database["name"]
        tokens.envchange(ENV_DATABASE, database["name"], old)
        tokens.message(5701, 1, 0, "Changed database context to '%s'." % database["name"], self.server_name)
        tokens.done(DONE_MORE)

    def table_of(self, session, parts):
        if len(parts) == 3:
            database = self.database(parts[0])
        else:
            database = self.database(session["database"])
        owner_ok = len(parts) == 1 or same(parts[-2], "dbo")
        tables = database["tables"] if database else {}
        name = next((t for t in tables if same(t, parts[-1])), None)
        if name is None or not owner_ok:
            raise SqlError((208, 1, 16, "Invalid object name '%s'." % ".".join(parts)))
        if not (self.is_sysadmin(session) or same(database["owner"], session["login"])):
            raise SqlError((229, 5, 14, "The %s permission was denied on the object '%s', database '%s', schema "
                            "'dbo'." % ("%s", name, database["name"])))
        return tables[name], name, database

    @staticmethod
    def column_of(table, column):
        found = next((c for c in table.get("columns", []) if same(c, column)), None)
        if found is None:
            raise SqlError((207, 1, 16, "Invalid column name '%s'." % column))
        return found

    def do_delete(self, session, st, tokens):
        try:
            table, _, _ = self.table_of(session, st["table"])
        except SqlError as error:
            error.messages = [(m[0], m[1], m[2], m[3].replace("%s", "DELETE", 1) if m[0] == 229 else m[3])
                              for m in error.messages]
            raise
        rows = table.setdefault("rows", [])
        if st["condition"] is None:
            kept = []
        else:
            column = self.column_of(table, st["condition"][0])
            value = st["condition"][1]
            kept = [r for r in rows if not (value is not None and r.get(column) is not None
                                            and same(str(r.get(column)), value))]
        deleted = len(rows) - len(kept)
        table["rows"] = kept
        tokens.done(DONE_MORE | DONE_COUNT, CMD_DELETE, deleted)

    def do_insert(self, session, st, tokens):
        try:
            table, name, _ = self.table_of(session, st["table"])
        except SqlError as error:
            error.messages = [(m[0], m[1], m[2], m[3].replace("%s", "INSERT", 1) if m[0] == 229 else m[3])
                              for m in error.messages]
            raise
        columns = [self.column_of(table, c) for c in st["columns"]]
        if len(columns) > len(st["values"]):
            raise SqlError((109, 1, 15, "There are more columns in the INSERT statement than values specified in "
                            "the VALUES clause. The number of values in the VALUES clause must match the number of "
                            "columns specified in the INSERT statement."))
        if len(columns) < len(st["values"]):
            raise SqlError((110, 1, 15, "There are fewer columns in the INSERT statement than values specified in "
                            "the VALUES clause. The number of values in the VALUES clause must match the number of "
                            "columns specified in the INSERT statement."))
        row = {c: None for c in table.get("columns", [])}
        row.update(zip(columns, st["values"]))
        key = table.get("key", [])
        rows = table.setdefault("rows", [])
        if key and any(all(same(str(r.get(k)), str(row.get(k))) for k in key) for r in rows):
            raise SqlError((2627, 1, 14, "Violation of PRIMARY KEY constraint 'PK_%s'. Cannot insert duplicate key "
                            "in object 'dbo.%s'. The duplicate key value is (%s)."
                            % (name, name, ", ".join(str(row.get(k)) for k in key))),
                           (3621, 0, 0, "The statement has been terminated."))
        rows.append(row)
        tokens.done(DONE_MORE | DONE_COUNT, CMD_INSERT, 1)


def execute_batch(catalogue, session, text):
    """The reply to one batch, and the kinds of the statements that ran."""
    tokens = Tokens()
    entry = {"spid": session["spid"], "login": session["login"], "database": session["database"], "text": text,
             "errors": []}
    if len(catalogue.statements) < MAX_STATEMENT_LOG:
        catalogue.statements.append(entry)
    ran = []

    def report(messages, procedure=""):
        for number, state, severity, message in messages:
            tokens.message(number, state, severity, message, catalogue.server_name, procedure)
            if severity > 10:
                entry["errors"].append(number)

    try:
        statements = parse_batch(text, session.get("quoted_identifier", False))
    except SqlError as error:
        report(error.messages)
        tokens.done(DONE_ERROR)
        return tokens.reply(), ran
    for st in statements:
        kind = st["kind"]
        procedure = kind in PROCEDURES
        try:
            catalogue.run(session, st, tokens)
            if procedure:
                tokens.return_status(0)
                tokens.done(DONE_MORE, 0, 0, TOKEN_DONEPROC)
            ran.append(kind)
        except SqlError as error:
            if procedure:
                # System procedures report with RAISERROR and return 1: the messages carry the failure.
                report(error.messages, kind)
                tokens.return_status(1)
                tokens.done(DONE_MORE, 0, 0, TOKEN_DONEPROC)
            else:
                report(error.messages)
                tokens.done(DONE_MORE | DONE_ERROR)
        except Exception as fault:  # a fault of this server must reach the test, not end the server
            traceback.print_exc()
            report([(50000, 1, 16, "tds_server fault: %r" % fault)])
            tokens.done(DONE_MORE | DONE_ERROR)
    return tokens.reply(), ran


# ---------------------------------------------------------------------------------------------
# Connections and the main loop


class Connection:
    def __init__(self, server, sock):
        self.server = server
        self.sock = sock
        self.inbox = bytearray()
        self.message = bytearray()
        self.message_type = None
        self.stage = "prelogin"
        self.session = None
        self.packet_size = 4096

    def send(self, kind, payload):
        spid = self.session["spid"] if self.session else 0
        self.sock.sendall(packets(kind, payload, self.packet_size, spid))

    def on_readable(self):
        try:
            self.receive()
        except OSError as error:  # socket.timeout included: a client that stopped reading
            sys.stderr.write("tds_server: connection dropped: %s\n" % error)
            self.server.drop(self)

    def receive(self):
        data = self.sock.recv(65536)
        if not data:
            self.server.drop(self)
            return
        self.inbox += data
        while len(self.inbox) >= HEADER_SIZE:
            kind, status, length = struct.unpack_from(">BBH", self.inbox, 0)
            if length < HEADER_SIZE:
                self.server.drop(self)
                return
            if len(self.inbox) < length:
                break
            payload = bytes(self.inbox[HEADER_SIZE:length])
            del self.inbox[:length]
            if kind == PACKET_ATTENTION:
                # Every reply has gone out whole already; the client waits for the acknowledgement.
                self.message = bytearray()
                self.message_type = None
                tokens = Tokens()
                tokens.done(DONE_ATTN)
                self.send(PACKET_REPLY, bytes(tokens.data))
                continue
            if self.message_type is not None and kind != self.message_type:
                self.server.drop(self)
                return
            self.message_type = kind
            self.message += payload
            if len(self.message) > MAX_MESSAGE:
                self.server.drop(self)
                return
            if status & STATUS_EOM:
                message, self.message, self.message_type = bytes(self.message), bytearray(), None
                if not self.handle(kind, message):
                    return

    def handle(self, kind, message):
        """Answers one client message; False when the connection has ended."""
        if self.stage == "prelogin" and kind == PACKET_PRELOGIN:
            self.send(PACKET_REPLY, prelogin_reply())
            self.stage = "login"
            return True
        if self.stage == "login" and kind == PACKET_LOGIN7:
            return self.login(message)
        if self.stage == "ready" and kind == PACKET_SQL_BATCH:
            return self.batch(batch_text(message))
        if self.stage == "ready" and kind == PACKET_RPC:
            tokens = Tokens()
            tokens.message(2812, 62, 16, "Could not find stored procedure.", self.server.catalogue.server_name)
            tokens.done(DONE_ERROR)
            self.send(PACKET_REPLY, bytes(tokens.data))
            return True
        self.server.drop(self)
        return False

    def login(self, message):
        catalogue = self.server.catalogue
        tokens = Tokens()
        try:
            fields = parse_login7(message)
        except (ValueError, struct.error):
            self.server.drop(self)
            return False
        attempt = {"login": fields["user"], "database": fields["database"], "ok": False, "errors": []}
        catalogue.login_attempts.append(attempt)
        try:
            session = catalogue.authenticate(fields)
        except SqlError as error:
            for number, state, severity, text in error.messages:
                tokens.message(number, state, severity, text, catalogue.server_name)
                attempt["errors"].append(number)
            tokens.done(DONE_ERROR)
            self.send(PACKET_REPLY, bytes(tokens.data))
            self.server.drop(self)
            return False
        attempt["ok"] = True
        session["quoted_identifier"] = fields["odbc"]
        self.packet_size = min(max(fields["packet_size"] or 4096, 512), 32767)
        self.session = session
        catalogue.live.append(session)
        tokens.envchange(ENV_DATABASE, session["database"], "master")
        tokens.message(5701, 2, 0, "Changed database context to '%s'." % session["database"], catalogue.server_name)
        tokens.envchange(ENV_COLLATION, COLLATION, b"")
        tokens.envchange(ENV_LANGUAGE, "us_english", "")
        tokens.message(5703, 1, 0, "Changed language setting to us_english.", catalogue.server_name)
        tokens.loginack()
        tokens.envchange(ENV_PACKET_SIZE, str(self.packet_size), str(self.packet_size))
        tokens.done(DONE_FINAL)
        self.send(PACKET_REPLY, bytes(tokens.data))
        self.stage = "ready"
        return True

    def batch(self, text):
        reply, ran = execute_batch(self.server.catalogue, self.session, text)
        vanish = self.server.vanish_due(ran)
        if vanish is None or vanish.get("reply", True):
            self.send(PACKET_REPLY, reply)
        if vanish is not None:
            self.server.vanish()
            return False
        return True

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass
        if self.session is not None and self.session in self.server.catalogue.live:
            self.server.catalogue.live.remove(self.session)


class Server:
    def __init__(self, seed, port, lifetime, idle, state_file):
        self.catalogue = Catalogue(seed)
        self.selector = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.listener.setblocking(False)
        self.selector.register(self.listener, selectors.EVENT_READ, self.accept)
        self.connections = []
        self.deadline = time.monotonic() + lifetime
        self.idle = idle
        self.last_activity = time.monotonic()
        self.state_file = state_file
        self.stopping = False
        self.commands = bytearray()

    @property
    def port(self):
        return self.listener.getsockname()[1]

    def accept(self):
        try:
            sock, _ = self.listener.accept()
        except OSError:
            return
        sock.settimeout(30)  # a client that stops reading cannot hold the server for ever
        connection = Connection(self, sock)
        self.connections.append(connection)
        self.selector.register(sock, selectors.EVENT_READ, connection.on_readable)

    def drop(self, connection):
        if connection in self.connections:
            self.connections.remove(connection)
            self.selector.unregister(connection.sock)
            connection.close()

    def vanish_due(self, ran):
        vanish = self.catalogue.vanish
        if not vanish or vanish.get("done"):
            return None
        for kind in ran:
            counts = self.catalogue.kind_counts
            counts[kind] = counts.get(kind, 0) + 1
            if kind == vanish.get("after") and counts[kind] >= vanish.get("count", 1):
                return vanish
        return None

    def vanish(self):
        """As if the server had gone: every connection dropped, nothing listening any more."""
        self.catalogue.vanish["done"] = True
        for connection in list(self.connections):
            self.drop(connection)
        if self.listener is not None:
            self.selector.unregister(self.listener)
            self.listener.close()
            self.listener = None

    def print_state(self):
        sys.stdout.write(json.dumps(self.catalogue.state(), ensure_ascii=False) + "\n")
        sys.stdout.flush()

    def settle_clients(self):
        """Handles what clients have sent already (a close, above all) before the catalogue is read."""
        for _ in range(1000):
            ready = [c for c in self.connections if select.select([c.sock], [], [], 0)[0]]
            if not ready:
                return
            for connection in ready:
                connection.on_readable()

    def on_command(self):
        data = os.read(sys.stdin.fileno(), 65536)
        if not data:
            self.stopping = True
            return
        self.commands += data
        while b"\n" in self.commands:
            line, _, rest = bytes(self.commands).partition(b"\n")
            self.commands = bytearray(rest)
            command = line.decode("utf-8", "replace").strip()
            self.settle_clients()
            if command == "state":
                self.print_state()
            elif command == "stop":
                self.print_state()
                self.stopping = True
            elif command:
                sys.stderr.write("tds_server: unknown command %r\n" % command)

    def run(self, read_commands):
        if read_commands:
            try:
                self.selector.register(sys.stdin.fileno(), selectors.EVENT_READ, self.on_command)
            except (OSError, ValueError):
                # stdin is a plain file (such as /dev/null): there are no commands to wait for.
                sys.stderr.write("tds_server: stdin cannot be polled; commands are not read\n")
        while not self.stopping:
            now = time.monotonic()
            if now >= self.deadline or now - self.last_activity >= self.idle:
                sys.stderr.write("tds_server: stopping on its own (lifetime or idle time reached)\n")
                break
            for key, _ in self.selector.select(timeout=0.25):
                self.last_activity = time.monotonic()
                key.data()
                if self.stopping:
                    break
        for connection in list(self.connections):
            self.drop(connection)
        if self.listener is not None:
            self.listener.close()
        if self.state_file:
            with open(self.state_file, "w", encoding="utf-8") as f:
                json.dump(self.catalogue.state(), f, ensure_ascii=False, indent=1)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", help="JSON file with the server's starting catalogue")
    parser.add_argument("--state", help="file to write the final catalogue to (JSON)")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1 (default: a free one)")
    parser.add_argument("--lifetime", type=float, default=3600, help="seconds before it stops in any case")
    parser.add_argument("--idle", type=float, default=600, help="seconds without traffic before it stops")
    parser.add_argument("--no-commands", action="store_true", help="do not read commands from stdin")
    args = parser.parse_args()
    seed = {}
    if args.seed:
        with open(args.seed, encoding="utf-8") as f:
            seed = json.load(f)
    server = Server(seed, args.port, args.lifetime, args.idle, args.state)
    sys.stdout.write("port %d\n" % server.port)
    sys.stdout.flush()
    server.run(not args.no_commands)


if __name__ == "__main__":
    main()
