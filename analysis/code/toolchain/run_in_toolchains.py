#!/usr/bin/env python3
"""The code generator's output, run in each language's real toolchain.

For a table of patterns (written in JavaScript's flavor, so that every other
language gets them converted), this asks `qvx code` for the Test, Find all and
Replace code of each language, puts the code of all cases into one program per
language, runs it with the language's own compiler or interpreter, and compares
what it prints with what the flavor's engine finds through `qvx run` (the same
worker the page uses) on the same texts.

A language whose toolchain isn't installed is listed with the reason and not
run. Exit status 1 when any printed result differs.

    run_in_toolchains.py --qvx build/bin/qvx --work DIR [--only python,go]
"""

import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import time

# (name, pattern, flags, text, replacement): the pattern and replacement in
# JavaScript's syntax.
CASES = [
    ("groups", r"(\d+)-(\d+)", "g", "call 555-1234 or 555-9876", "$2-$1"),
    ("quotes", r"""['"][a-z]+['"]""", "g", """say 'hi' and "yo" """, "<$&>"),
    ("backslashes", r"\\([a-z])", "g", r"a\b c\d \\", r"/$1\\"),
    ("non-ascii", "(é+)|日本", "g", "café ééé 日本語", "[$1]"),
    ("dollar", r"\$(\d+)", "g", "cost $12 and $3", "$$$1.00"),
    ("braces", r"\{\}|a{2,3}", "g", "{} aaaa a", "{}"),
    ("named", r"(?<year>\d{4})-(?<month>\d\d)", "g", "2024-05 and 1999-12", "$<month>/$<year>"),
    ("nul-newline", r"a\x00b|c\nd", "g", "a\0b c\nd", "-"),
    ("first-only", r"o(x)?", "", "foo box", "0"),
    ("ignore-case", "ab", "gi", "AB ab aB", "x"),
    ("none", "zz", "g", "abc", "y"),
]

KINDS = ("test", "findall", "replace")


def have(program):
    return shutil.which(program) is not None


class Language:
    """How to run one language: its program's frame around the generated code."""

    id = ""
    flavor = ""
    unit = "utf16"  # how its positions count: utf16, cp (code points) or byte
    unset = ""  # how it prints a group that took no part, None: no line
    at = " at "
    kinds = KINDS
    text_rules = ()  # characters in a text it can't take: skip those cases
    find_honours_g = False  # its Find all stops at the first match without g
    text_reason = ""

    def missing(self):
        """Why it can't run here, or None."""
        return None

    def program(self, calls, work):
        """Writes the program; returns the command to run with the texts' folder."""
        raise NotImplementedError


def indent(lines, prefix):
    return [prefix + line if line else line for line in lines]


def dedup(lines):
    seen, out = set(), []
    for line in lines:
        if line not in seen:
            seen.add(line)
            out.append(line)
    return out


class Javascript(Language):
    id, flavor = "javascript", "javascript"

    def missing(self):
        return None if have("node") else "node isn't installed"

    def program(self, calls, work):
        out = ["import fs from 'node:fs'", "const dir = process.argv[2]",
               "const read = (i) => fs.readFileSync(`${dir}/${i}.txt`, 'utf8')"]
        main = []
        for name, kind, i, code in calls:
            out.append(f"function {name}(text) {{")
            out += indent(code["body"], "  ")
            out.append("  return matched" if kind == "test" else "  return result" if kind == "replace" else "")
            out.append("}")
            main.append(f"process.stdout.write('@@{name}\\n')")
            if kind == "test":
                main.append(f"console.log({name}(read({i})) ? 'true' : 'false')")
            elif kind == "replace":
                main.append(f"console.log({name}(read({i})))")
            else:
                main.append(f"{name}(read({i}))")
        path = os.path.join(work, "main.mjs")
        write(path, out + main)
        return ["node", path]


class Typescript(Javascript):
    id = "typescript"

    def missing(self):
        return None if self.tsc() else "tsc isn't installed (npm ci puts it in node_modules)"

    @staticmethod
    def tsc():
        here = os.path.dirname(os.path.abspath(__file__))
        path = os.path.join(here, "..", "..", "..", "node_modules", ".bin", "tsc")
        return path if os.path.exists(path) else shutil.which("tsc")

    def program(self, calls, work):
        out = ["import * as fs from 'node:fs'",
               "const dir: string = process.argv[2]",
               "const read = (i: number): string => fs.readFileSync(`${dir}/${i}.txt`, 'utf8')"]
        main = []
        for name, kind, i, code in calls:
            ret = {"test": "boolean", "replace": "string", "findall": "void"}[kind]
            out.append(f"function {name}(text: string): {ret} {{")
            out += indent(code["body"], "  ")
            if kind != "findall":
                out.append("  return matched" if kind == "test" else "  return result")
            out.append("}")
            main.append(f"process.stdout.write('@@{name}\\n')")
            main.append(f"console.log({name}(read({i})) ? 'true' : 'false')" if kind == "test"
                        else f"console.log({name}(read({i})))" if kind == "replace" else f"{name}(read({i}))")
        source = os.path.join(work, "main.ts")
        write(source, out + main)
        compile_ = subprocess.run([self.tsc(), "--strict", "--target", "es2022", "--module", "es2022",
                                   "--moduleResolution", "node", "--lib", "es2022", "--types", "node",
                                   "--skipLibCheck", "--outDir", work, source],
                                  capture_output=True, text=True)
        if compile_.returncode != 0:
            raise BuildError(compile_.stdout + compile_.stderr)
        os.rename(os.path.join(work, "main.js"), os.path.join(work, "main.mjs"))
        return ["node", os.path.join(work, "main.mjs")]


class Python(Language):
    id, flavor, unit, unset = "python", "python", "cp", "None"

    def missing(self):
        return None if os.path.exists("/usr/bin/python3") else "/usr/bin/python3 isn't installed"

    def program(self, calls, work):
        imports, defs, main = ["import sys"], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            defs.append(f"def {name}(text):")
            defs += indent(code["body"], "    ")
            if kind != "findall":
                defs.append("    return matched" if kind == "test" else "    return result")
            main.append(f"print('@@{name}')")
            main.append(f"print('true' if {name}(read({i})) else 'false')" if kind == "test"
                        else f"print({name}(read({i})))" if kind == "replace" else f"{name}(read({i}))")
        reader = ["def read(i):",
                  "    with open(f'{sys.argv[1]}/{i}.txt', encoding='utf-8', newline='') as f:",
                  "        return f.read()"]
        path = os.path.join(work, "main.py")
        write(path, dedup(imports) + reader + defs + main)
        return ["/usr/bin/python3", "-I", "-S", path]


class Perl(Language):
    id, flavor, unit = "perl", "perl", "cp"

    def missing(self):
        return None if have("perl") else "perl isn't installed"

    def program(self, calls, work):
        imports, defs, main = [], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            defs.append(f"sub {name} {{")
            defs.append("    my ($text) = @_;")
            defs += indent(code["body"], "    ")
            if kind != "findall":
                defs.append("    return $matched;" if kind == "test" else "    return $result;")
            defs.append("}")
            main.append(f"print \"\\@\\@{name}\\n\";")
            main.append(f"print {name}(read_text({i})) ? \"true\\n\" : \"false\\n\";" if kind == "test"
                        else f"print {name}(read_text({i})), \"\\n\";" if kind == "replace"
                        else f"{name}(read_text({i}));")
        head = dedup(imports) + ["use strict;", "use warnings;", "no warnings 'uninitialized';",
                                 "binmode STDOUT, ':encoding(UTF-8)';",
                                 "sub read_text { open my $fh, '<:encoding(UTF-8)', \"$ARGV[0]/$_[0].txt\" or die;"
                                 " local $/; my $t = <$fh>; return $t }"]
        path = os.path.join(work, "main.pl")
        write(path, head + defs + main)
        return ["perl", path]


class Ruby(Language):
    id, flavor, unit = "ruby", "ruby", "cp"

    def missing(self):
        return None if have("ruby") else "ruby isn't installed"

    def program(self, calls, work):
        out = ["def read_text(i) = File.read(\"#{ARGV[0]}/#{i}.txt\", encoding: 'UTF-8')"]
        main = []
        for name, kind, i, code in calls:
            out += code["imports"]
            out.append(f"def {name}(text)")
            out += indent(code["body"], "  ")
            if kind != "findall":
                out.append("  matched" if kind == "test" else "  result")
            out.append("end")
            main.append(f"print \"@@{name}\\n\"")
            main.append(f"puts({name}(read_text({i})) ? 'true' : 'false')" if kind == "test"
                        else f"print {name}(read_text({i})), \"\\n\"" if kind == "replace"
                        else f"{name}(read_text({i}))")
        path = os.path.join(work, "main.rb")
        write(path, out + main)
        return ["ruby", "--disable-gems", path]


class Java(Language):
    id, flavor, unset = "java", "java", "null"

    def missing(self):
        return None if have("java") else "java isn't installed"

    def program(self, calls, work):
        imports, defs, main = ["import java.nio.file.*;"], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            ret = {"test": "boolean", "replace": "String", "findall": "void"}[kind]
            defs.append(f"    static {ret} {name}(String text) {{")
            defs += indent(code["body"], "        ")
            if kind != "findall":
                defs.append("        return matched;" if kind == "test" else "        return result;")
            defs.append("    }")
            main.append(f"        System.out.println(\"@@{name}\");")
            main.append(f"        System.out.println({name}(read(args[0], {i})));" if kind != "findall"
                        else f"        {name}(read(args[0], {i}));")
        out = dedup(imports) + ["public class Main {"] + defs + [
            "    static String read(String dir, int i) throws Exception {",
            "        return Files.readString(Path.of(dir, i + \".txt\"));",
            "    }",
            "    public static void main(String[] args) throws Exception {",
            "        System.setOut(new java.io.PrintStream(new java.io.FileOutputStream(java.io.FileDescriptor.out), true, \"UTF-8\"));",
        ] + main + ["    }", "}"]
        path = os.path.join(work, "Main.java")
        write(path, out)
        return ["java", "-Xshare:auto", path]


class Csharp(Language):
    id, flavor = "csharp", "dotnet"

    def missing(self):
        return None if have("mcs") and have("mono") else "mono and mcs aren't installed"

    def program(self, calls, work):
        imports, defs, main = ["using System;", "using System.IO;", "using System.Text;"], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            ret = {"test": "bool", "replace": "string", "findall": "void"}[kind]
            defs.append(f"    static {ret} {name}(string text)")
            defs.append("    {")
            defs += indent(code["body"], "        ")
            if kind != "findall":
                defs.append("        return matched;" if kind == "test" else "        return result;")
            defs.append("    }")
            main.append(f"        Console.WriteLine(\"@@{name}\");")
            main.append(f"        Console.WriteLine({name}(Read(args[0], {i})) ? \"true\" : \"false\");" if kind == "test"
                        else f"        Console.WriteLine({name}(Read(args[0], {i})));" if kind == "replace"
                        else f"        {name}(Read(args[0], {i}));")
        out = dedup(imports) + ["public static class Program", "{"] + defs + [
            "    static string Read(string dir, int i) => File.ReadAllText(Path.Combine(dir, i + \".txt\"), new UTF8Encoding(false));",
            "    public static void Main(string[] args)", "    {",
            "        Console.OutputEncoding = new UTF8Encoding(false);",
        ] + main + ["    }", "}"]
        source = os.path.join(work, "main.cs")
        write(source, out)
        exe = os.path.join(work, "main.exe")
        built = subprocess.run(["mcs", "-nologo", "-out:" + exe, source], capture_output=True, text=True)
        if built.returncode != 0:
            raise BuildError(built.stdout + built.stderr)
        return ["mono", exe]


class Go(Language):
    id, flavor, unit = "go", "go", "byte"

    def missing(self):
        return None if have("go") else "go isn't installed"

    def program(self, calls, work):
        imports, defs, main = {"fmt", "os", "path/filepath", "strconv"}, [], []
        for name, kind, i, code in calls:
            imports.update(code["imports"])
            ret = {"test": " bool", "replace": " string", "findall": ""}[kind]
            defs.append(f"func {name}(text string){ret} {{")
            defs += indent(code["body"], "\t")
            if kind != "findall":
                defs.append("\treturn matched" if kind == "test" else "\treturn result")
            defs.append("}")
            main.append(f"\tfmt.Println(\"@@{name}\")")
            main.append(f"\tfmt.Println({name}(read({i})))" if kind != "findall" else f"\t{name}(read({i}))")
        out = ["package main", "", "import ("] + [f"\t\"{p}\"" for p in sorted(imports)] + [")"] + defs + [
            "func read(i int) string {",
            "\tb, err := os.ReadFile(filepath.Join(os.Args[1], strconv.Itoa(i)+\".txt\"))",
            "\tif err != nil {", "\t\tpanic(err)", "\t}", "\treturn string(b)", "}",
            "func main() {"] + main + ["}"]
        source = os.path.join(work, "main.go")
        write(source, out)
        exe = os.path.join(work, "main")
        built = subprocess.run(["go", "build", "-o", exe, source], capture_output=True, text=True, cwd=work,
                               env=dict(os.environ, GO111MODULE="off", GOFLAGS=""))
        if built.returncode != 0:
            raise BuildError(built.stdout + built.stderr)
        return [exe]


class Rust(Language):
    id, flavor, unit = "rust", "rust", "byte"

    def __init__(self, lock, target):
        self.lock, self.target = lock, target

    def missing(self):
        if not have("cargo"):
            return "cargo isn't installed"
        return None if os.path.exists(self.lock) else "engines/rust/Cargo.lock is missing"

    def program(self, calls, work):
        imports, defs, main = [], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            ret = {"test": " -> bool", "replace": " -> String", "findall": ""}[kind]
            defs.append(f"fn {name}(text: &str){ret} {{")
            defs += indent(code["body"], "    ")
            if kind != "findall":
                defs.append("    matched" if kind == "test" else "    result.to_string()")
            defs.append("}")
            main.append(f"    println!(\"@@{name}\");")
            main.append(f"    println!(\"{{}}\", {name}(&read({i})));" if kind != "findall" else f"    {name}(&read({i}));")
        out = dedup(imports) + defs + [
            "fn read(i: usize) -> String {",
            "    let dir = std::env::args().nth(1).unwrap();",
            "    std::fs::read_to_string(format!(\"{dir}/{i}.txt\")).unwrap()", "}",
            "fn main() {"] + main + ["}"]
        os.makedirs(os.path.join(work, "src"), exist_ok=True)
        write(os.path.join(work, "src", "main.rs"), out)
        write(os.path.join(work, "Cargo.toml"), ["[package]", "name = \"generated\"", "version = \"0.1.0\"",
                                                 "edition = \"2021\"", "", "[dependencies]", "regex = \"1\""])
        shutil.copy(self.lock, os.path.join(work, "Cargo.lock"))
        cargo = os.path.expanduser("~/.cargo/bin/cargo") if os.path.exists(os.path.expanduser("~/.cargo/bin/cargo")) \
            else "cargo"
        built = subprocess.run([cargo, "build", "--offline", "--quiet", "--release"], capture_output=True, text=True,
                               cwd=work, env=dict(os.environ, CARGO_TARGET_DIR=self.target))
        if built.returncode != 0:
            raise BuildError(built.stdout + built.stderr)
        return [os.path.join(self.target, "release", "generated")]


class Cpp(Language):
    id, flavor, unit = "cpp", "cpp-ecmascript", "byte"

    def missing(self):
        return None if have("clang++") else "clang++ (with libc++) isn't installed"

    def program(self, calls, work):
        imports, defs, main = ["#include <fstream>", "#include <iostream>", "#include <sstream>"], [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            ret = {"test": "bool", "replace": "std::string", "findall": "void"}[kind]
            defs.append(f"static {ret} {name}(const std::string& text) {{")
            defs += indent(code["body"], "    ")
            if kind != "findall":
                defs.append("    return matched;" if kind == "test" else "    return result;")
            defs.append("}")
            main.append(f"    std::cout << \"@@{name}\\n\";")
            main.append(f"    std::cout << ({name}(read(argv[1], {i})) ? \"true\" : \"false\") << \"\\n\";" if kind == "test"
                        else f"    std::cout << {name}(read(argv[1], {i})) << \"\\n\";" if kind == "replace"
                        else f"    {name}(read(argv[1], {i}));")
        out = dedup(imports) + defs + [
            "static std::string read(const char* dir, int i) {",
            "    std::ifstream in(std::string(dir) + \"/\" + std::to_string(i) + \".txt\", std::ios::binary);",
            "    std::stringstream s;", "    s << in.rdbuf();", "    return s.str();", "}",
            "int main(int argc, char** argv) {", "    (void)argc;"] + main + ["}"]
        source = os.path.join(work, "main.cc")
        write(source, out)
        exe = os.path.join(work, "main")
        built = subprocess.run(["clang++", "-std=c++17", "-O1", "-stdlib=libc++", "-o", exe, source],
                               capture_output=True, text=True)
        if built.returncode != 0:
            raise BuildError(built.stdout + built.stderr)
        return [exe]


class C(Language):
    id, flavor, unit, unset = "c", "posix-ere", "byte", None
    find_honours_g = True
    text_rules = ("\0",)
    text_reason = "a C string ends at the NUL in its text"

    def missing(self):
        return None if have("musl-gcc") else "musl-gcc (musl-tools) isn't installed"

    def program(self, calls, work):
        imports = ["#include <locale.h>", "#include <stdio.h>", "#include <stdlib.h>", "#include <string.h>"]
        defs, main = [], []
        for name, kind, i, code in calls:
            imports += code["imports"]
            defs.append(f"static int {name}(const char *text) {{")
            body = code["body"]
            defs += indent(body, "    ")
            if kind == "test":
                defs.append("    return matched;")
            elif kind == "replace":
                defs.append("    printf(\"%s\\n\", result);")
                defs.append("    return 0;")
            else:
                defs.append("    return 0;")
            defs.append("}")
            main.append(f"    printf(\"@@{name}\\n\");")
            main.append(f"    {{ char *t = read_text(argv[1], {i}); "
                        + (f"printf(\"%s\\n\", {name}(t) ? \"true\" : \"false\");" if kind == "test" else f"{name}(t);")
                        + " free(t); }")
        out = dedup(imports) + defs + [
            "static char *read_text(const char *dir, int i) {",
            "    char path[4096];", "    snprintf(path, sizeof path, \"%s/%d.txt\", dir, i);",
            "    FILE *f = fopen(path, \"rb\");", "    if (!f) exit(2);",
            "    char *buffer = calloc(1, 1 << 16);", "    fread(buffer, 1, (1 << 16) - 1, f);", "    fclose(f);",
            "    return buffer;", "}",
            "int main(int argc, char **argv) {", "    (void)argc;", "    setlocale(LC_ALL, \"C.UTF-8\");"] + main + [
            "    return 0;", "}"]
        source = os.path.join(work, "main.c")
        write(source, out)
        exe = os.path.join(work, "main")
        built = subprocess.run(["musl-gcc", "-static", "-O1", "-o", exe, source], capture_output=True, text=True)
        if built.returncode != 0:
            raise BuildError(built.stdout + built.stderr)
        return [exe]


class Lua(Language):
    id, flavor, unit = "lua", "lua", "byte"
    find_honours_g = True

    def missing(self):
        return None if self.lua() else "lua5.4 isn't installed"

    @staticmethod
    def lua():
        return shutil.which("lua5.4") or shutil.which("lua")

    def program(self, calls, work):
        out = ["local dir = arg[1]",
               "local function read_text(i)",
               "  local f = assert(io.open(dir .. '/' .. i .. '.txt', 'rb'))",
               "  local t = f:read('a')", "  f:close()", "  return t", "end"]
        main = []
        for name, kind, i, code in calls:
            out.append(f"local function {name}(text)")
            out += indent(code["body"], "  ")
            if kind != "findall":
                out.append("  return matched" if kind == "test" else "  return result")
            out.append("end")
            main.append(f"io.write('@@{name}\\n')")
            main.append(f"print({name}(read_text({i})) and 'true' or 'false')" if kind == "test"
                        else f"print({name}(read_text({i})))" if kind == "replace" else f"{name}(read_text({i}))")
        path = os.path.join(work, "main.lua")
        write(path, out + main)
        return [self.lua(), path]


class Php(Language):
    id, flavor, unit, at = "php", "pcre2", "byte", " at byte "

    def missing(self):
        return None if have("php") else "php (php-cli) isn't installed"

    def program(self, calls, work):
        out = ["<?php", "function read_text($i) { global $argv; return file_get_contents($argv[1] . \"/$i.txt\"); }"]
        main = []
        for name, kind, i, code in calls:
            out.append(f"function {name}($text) {{")
            out += indent(code["body"], "    ")
            if kind != "findall":
                out.append("    return $matched;" if kind == "test" else "    return $result;")
            out.append("}")
            main.append(f"echo \"@@{name}\\n\";")
            main.append(f"echo {name}(read_text({i})) ? \"true\\n\" : \"false\\n\";" if kind == "test"
                        else f"echo {name}(read_text({i})), \"\\n\";" if kind == "replace"
                        else f"{name}(read_text({i}));")
        path = os.path.join(work, "main.php")
        write(path, out + main)
        return ["php", "-n", "-d", "display_errors=stderr", path]


class Elisp(Language):
    id, flavor, unit = "elisp", "emacs", "cp"

    def missing(self):
        return None if have("emacs") else "emacs isn't installed"

    def program(self, calls, work):
        out = [";; -*- coding: utf-8; lexical-binding: nil -*-",
               "(setq coding-system-for-write 'utf-8)",
               "(defun read-text (i) (with-temp-buffer (let ((coding-system-for-read 'utf-8))"
               " (insert-file-contents (format \"%s/%d.txt\" (car command-line-args-left) i))) (buffer-string)))"]
        main = []
        for name, kind, i, code in calls:
            var = {"test": "matched", "replace": "result", "findall": "ignored"}[kind]
            out.append(f"(defun {name} (text)")
            out.append(f"  (let ({var})")
            out += indent(code["body"], "    ")
            out.append(f"    {var}))")
            main.append(f"(princ \"@@{name}\\n\")")
            main.append(f"(princ (if ({name} (read-text {i})) \"true\\n\" \"false\\n\"))" if kind == "test"
                        else f"(princ (concat ({name} (read-text {i})) \"\\n\"))" if kind == "replace"
                        else f"({name} (read-text {i}))")
        path = os.path.join(work, "main.el")
        write(path, out + main)
        return ["emacs", "-Q", "--batch", "-l", path]


class Shell(Language):
    id, flavor = "shell", "posix-ere"
    kinds = ("test", "replace")  # grep -o prints whole matches only
    text_rules = ("\0", "\n")
    text_reason = "grep and sed read line by line and stop at a NUL"

    def missing(self):
        return None if have("sh") and have("grep") and have("sed") else "sh, grep or sed is missing"

    def program(self, calls, work):
        out, main = [], []
        for name, kind, i, code in calls:
            out.append(f"{name}() {{")
            out.append("  text=$1")
            out += indent(code["body"], "  ")
            if kind == "replace":
                out.append("  printf '%s\\n' \"$result\"")
            out.append("}")
            main.append(f"echo '@@{name}'")
            read = f"\"$(cat \"$1/{i}.txt\")\""
            if kind == "test":
                main.append(f"if [ -n \"$({name} {read})\" ]; then echo true; else echo false; fi")
            else:
                main.append(f"{name} {read}")
        path = os.path.join(work, "main.sh")
        write(path, ["#!/bin/sh", "export LC_ALL=C.UTF-8"] + out + main)
        return ["sh", path]


class Vim(Language):
    id, flavor, unit = "vim", "vim", "byte"
    find_honours_g = True
    kinds = ("test", "replace")  # its Find all reports line:column positions
    text_rules = ("\0",)
    text_reason = "a buffer line can't hold the NUL in its text"

    def missing(self):
        return None if have("vim") else "vim isn't installed"

    def program(self, calls, work):
        out = ["set nocompatible encoding=utf-8", "let s:out = []",
               "function! ReadText(i) abort",
               "  return join(readfile(g:dir . '/' . a:i . '.txt', 'b'), \"\\n\")",
               "endfunction"]
        main = []
        for name, kind, i, code in calls:
            fn = name.capitalize()
            out.append(f"function! {fn}(text) abort")
            out.append("  let text = a:text")
            out.append("  %delete _")
            out.append("  call setline(1, split(text, \"\\n\", 1))")
            out += indent(code["body"], "  ")
            if kind == "test":
                out.append("  return matched ? 'true' : 'false'")
            else:
                out.append("  return join(getline(1, '$'), \"\\n\")")
            out.append("endfunction")
            main.append(f"call add(s:out, '@@{name}')")
            main.append(f"call extend(s:out, split({fn}(ReadText({i})), \"\\n\", 1))")
        main.append("call writefile(s:out, '/dev/stdout', 'b')")
        main.append("qall!")
        path = os.path.join(work, "main.vim")
        write(path, out + main)
        return ["sh", "-c", f"exec vim -u NONE -i NONE -N -es --cmd \"let g:dir = '$0'\" -S {path}"]


# The unit-test kind: the generated test file run by its framework, once with
# the strings sorted as the engine sorts them (it must pass) and once with the
# two lists swapped (it must fail, or the test proves nothing).
UNIT_CASES = ("groups", "quotes", "non-ascii")
UNIT_STRINGS = ["call 555-1234", "say 'hi'", "café ééé", "x\\y", "plain", ""]


def unit_runner(language_id, work, code):
    """Writes the unit-test file; returns the command that runs it, or None when not supported here."""
    def build(cmd):
        done = subprocess.run(cmd, capture_output=True, text=True, cwd=work)
        if done.returncode != 0:
            raise BuildError(done.stdout + done.stderr)
    lines = code["body"]
    if language_id == "perl":
        write(os.path.join(work, "pattern.t"), lines)
        return ["perl", "pattern.t"]
    if language_id == "ruby":
        write(os.path.join(work, "pattern_test.rb"), lines)
        return ["ruby", "pattern_test.rb"]
    if language_id == "lua" and Lua.lua():
        write(os.path.join(work, "pattern_test.lua"), lines)
        return [Lua.lua(), "pattern_test.lua"]
    if language_id == "shell":
        write(os.path.join(work, "pattern_test.sh"), lines)
        return ["sh", "pattern_test.sh"]
    if language_id == "c" and have("musl-gcc"):
        write(os.path.join(work, "pattern_test.c"), lines)
        build(["musl-gcc", "-static", "-O1", "-o", "pattern_test", "pattern_test.c"])
        return ["./pattern_test"]
    if language_id == "cpp" and have("clang++"):
        write(os.path.join(work, "pattern_test.cc"), lines)
        build(["clang++", "-std=c++17", "-O1", "-stdlib=libc++", "-o", "pattern_test", "pattern_test.cc"])
        return ["./pattern_test"]
    if language_id == "go" and have("go"):
        write(os.path.join(work, "pattern_test.go"), lines)
        return ["env", "GO111MODULE=off", "GOFLAGS=", "go", "test", "."]
    if language_id == "vim" and have("vim"):
        write(os.path.join(work, "pattern_test.vim"), lines + [
            "call Test_pattern()", "call writefile(v:errors, '/dev/stdout', 'b')",
            "if !empty(v:errors) | cquit! | endif", "qall!"])
        return ["vim", "-u", "NONE", "-i", "NONE", "-N", "-es", "-S", "pattern_test.vim"]
    return None


def run_unit_tests(args, languages, texts_runs):
    """Returns (failures, summary lines)."""
    failed, summary = 0, []
    for language in languages:
        if language.missing() or language.id not in ("perl", "ruby", "lua", "shell", "c", "cpp", "go", "vim"):
            continue
        passed, total, notes = 0, 0, []
        for i, case in enumerate(CASES):
            if case[0] not in UNIT_CASES:
                continue
            outcomes = texts_runs.get((language.flavor, i))
            if outcomes is None:
                notes.append(f"{case[0]} (no engine run)")
                continue
            yes = [s for s, o in zip(UNIT_STRINGS, outcomes) if o]
            no = [s for s, o in zip(UNIT_STRINGS, outcomes) if not o]
            for swapped in (False, True):
                a, b = (no, yes) if swapped else (yes, no)
                gen = ["code", "--json", "--lang", language.id, "--kind", "tests", "--flavor", "javascript",
                       "--flags", case[2]]
                for s in a:
                    gen += ["--should-match", s]
                for s in b:
                    gen += ["--should-not-match", s]
                code, error = qvx_json(args.qvx, gen + [case[1]])
                total += 1
                if code is None:
                    failed += 1
                    print(f"FAIL {language.id} {case[0]} tests: qvx code refused: {error}")
                    continue
                work = os.path.join(args.work, "unit", language.id, f"{i}{'s' if swapped else ''}")
                shutil.rmtree(work, ignore_errors=True)
                os.makedirs(work)
                try:
                    command = unit_runner(language.id, work, code)
                except BuildError as e:
                    failed += 1
                    print(f"FAIL {language.id} {case[0]} tests: doesn't build:\n{e}")
                    continue
                done = subprocess.run(command, capture_output=True, cwd=work, timeout=120,
                                      env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8"))
                ok = (done.returncode != 0) if swapped else (done.returncode == 0)
                if ok:
                    passed += 1
                else:
                    failed += 1
                    print(f"FAIL {language.id} {case[0]} tests{' (lists swapped)' if swapped else ''}: exit "
                          f"{done.returncode}\n{done.stdout.decode('utf-8', 'replace')[-600:]}"
                          f"{done.stderr.decode('utf-8', 'replace')[-600:]}")
        line = f"{language.id} unit tests: {passed} of {total} behave (pass as sorted, fail when swapped)"
        if notes:
            line += "; not compared: " + "; ".join(notes)
        summary.append(line)
    return failed, summary


class BuildError(Exception):
    pass


def write(path, lines):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def qvx_json(qvx, args):
    if any("\0" in arg for arg in args):
        return None, "the converted pattern holds a NUL, which a command line can't carry"
    done = subprocess.run([qvx] + args, capture_output=True)
    if done.returncode != 0:
        try:
            # qvx run answers a refused run as JSON with its message.
            return None, json.loads(done.stdout.decode("utf-8"))["error"]
        except (ValueError, KeyError, TypeError):
            return None, done.stderr.decode("utf-8", "replace").strip() or f"qvx exited with {done.returncode}"
    return json.loads(done.stdout.decode("utf-8")), None


def utf16_to_index(text, offset):
    """A UTF-16 offset of the worker's as an index into the Python string."""
    units = 0
    for index, ch in enumerate(text):
        if units >= offset:
            return index
        units += 2 if ord(ch) > 0xFFFF else 1
    return len(text)


def position(text, index, unit):
    prefix = text[:index]
    if unit == "cp":
        return index
    if unit == "byte":
        return len(prefix.encode("utf-8"))
    return len(prefix.encode("utf-16-le")) // 2


def expected_find(language, text, run, labels):
    lines = []
    for match in run["matches"] if language.find_honours_g else run["all"]:
        start, end = utf16_to_index(text, match["start"]), utf16_to_index(text, match["end"])
        lines.append(f"{text[start:end]}{language.at}{position(text, start, language.unit)}")
        groups = sorted(match.get("groups", []), key=lambda g: g["index"])
        for k, label in enumerate(labels):
            group = groups[k] if k < len(groups) else None
            if group is None or group.get("start") is None or group["start"] < 0:
                if language.unset is not None:
                    lines.append(f"  {label}: {language.unset}")
                continue
            gs, ge = utf16_to_index(text, group["start"]), utf16_to_index(text, group["end"])
            lines.append(f"  {label}: {text[gs:ge]}")
    return "\n".join(lines)


def lua_labels(labels):
    return [str(i + 1) for i in range(len(labels))]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvx", required=True, help="the qvx whose code command writes the code")
    parser.add_argument("--run-qvx", help="the qvx (and worker) that runs the engines; --qvx when absent")
    parser.add_argument("--work", required=True)
    parser.add_argument("--rust-lock", default=os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                            "..", "..", "..", "engines", "rust", "Cargo.lock"))
    parser.add_argument("--only", default="")
    args = parser.parse_args()
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    texts = os.path.join(args.work, "texts")
    os.makedirs(texts, exist_ok=True)
    for i, case in enumerate(CASES):
        with open(os.path.join(texts, f"{i}.txt"), "w", encoding="utf-8", newline="") as f:
            f.write(case[3])

    languages = [Javascript(), Typescript(), Python(), Perl(), Ruby(), Java(), Csharp(), Go(),
                 Rust(args.rust_lock, os.path.join(args.work, "rust-target")), Cpp(), C(), Shell(), Lua(), Php(),
                 Vim(), Elisp()]
    if args.only:
        languages = [l for l in languages if l.id in args.only.split(",")]
    not_here = {
        "kotlin": "kotlinc: Debian's kotlin package needs about 290 MB of Java libraries; not installed",
        "fsharp": "no F# compiler in Debian 12", "vb": "no Visual Basic compiler in Debian 12 (mono-vbnc is gone)",
        "powershell": "PowerShell isn't in Debian's registry", "dart": "Dart isn't in Debian's registry",
        "swift": "Swift isn't in Debian's registry", "vba": "VBA runs only inside Microsoft Office",
        "vbscript": "VBScript runs only on Windows (cscript)",
    }

    labels = {}
    for i, case in enumerate(CASES):
        parsed, _ = qvx_json(args.qvx, ["parse", "--flavor", "javascript", case[1]])
        labels[i] = [g.get("name") or str(g["number"]) for g in parsed["groups"]] if parsed else []

    # What each target flavor's engine finds for each case, through the worker.
    runs = {}

    def engine_run(flavor, i):
        name, pattern, flags, text, replacement = CASES[i]
        converted = {"pattern": pattern, "flags": flags, "replacement": replacement}
        if flavor != "javascript":
            converted, error = qvx_json(args.qvx, ["convert", "--from", "javascript", "--to", flavor, "--flags", flags,
                                                   "--replace", replacement, pattern])
            if converted is None:
                return None, "the converter refused: " + error.strip()
        run_args = ["run", "--flavor", flavor, "--flags", converted["flags"], "--time-limit", "0"]
        if converted.get("replacement") is not None:
            run_args += ["--replace", converted["replacement"]]
            if converted.get("replacementEscapes"):
                run_args.append("--escapes")
        text_file = os.path.join(texts, f"{i}.txt")
        result, error = qvx_json(args.run_qvx or args.qvx, run_args + [converted["pattern"], text_file])
        if result is None or not result.get("ok"):
            return None, (error or (result or {}).get("error") or json.dumps(result)).strip()
        result["all"] = result["matches"]
        if "g" not in converted["flags"]:
            # Find all lists every match whatever the g flag says, in most languages.
            every, error = qvx_json(args.run_qvx or args.qvx, ["run", "--flavor", flavor, "--flags",
                                                              converted["flags"] + "g", "--time-limit", "0",
                                                              converted["pattern"], text_file])
            if every is None or not every.get("ok"):
                return None, (error or json.dumps(every)).strip()
            result["all"] = every["matches"]
        return result, None

    flavors = sorted({l.flavor for l in languages if l.missing() is None and l.flavor != "javascript"})
    with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
        futures = {(f, i): pool.submit(engine_run, f, i) for f in flavors for i in range(len(CASES))}
        for key, future in futures.items():
            runs[key] = future.result()

    def unit_outcomes(flavor, i):
        run, _ = runs.get((flavor, i), (None, None))
        if run is None:
            return None
        name, pattern, flags, text, replacement = CASES[i]
        converted, _ = qvx_json(args.qvx, ["convert", "--from", "javascript", "--to", flavor, "--flags", flags,
                                           pattern])
        if converted is None:
            return None
        run_args = ["run", "--flavor", flavor, "--flags", converted["flags"], "--time-limit", "0"]
        for s in UNIT_STRINGS:
            run_args += ["--test", s]
        result, _ = qvx_json(args.run_qvx or args.qvx, run_args + [converted["pattern"], os.path.join(texts, "0.txt")])
        return None if result is None else [t is not None for t in result.get("tests", [])]

    unit_runs = {}
    for language in languages:
        for i, case in enumerate(CASES):
            if case[0] in UNIT_CASES and language.flavor != "javascript" and language.missing() is None:
                if (language.flavor, i) not in unit_runs:
                    unit_runs[(language.flavor, i)] = unit_outcomes(language.flavor, i)

    failed = 0
    summary = []
    for language in languages:
        why = language.missing()
        if why:
            summary.append(f"{language.id}: not run here ({why})")
            continue
        started = time.monotonic()
        calls, expected, skipped = [], {}, []
        for i, case in enumerate(CASES):
            if any(c in case[3] for c in language.text_rules):
                skipped.append(f"{case[0]} ({language.text_reason})")
                continue
            if language.flavor == "javascript":
                # The JavaScript engine runs in the page's Web Worker, not in qvx's worker: node's
                # own RegExp (V8, like the page's Chromium) is the reference here.
                run, error = None, None
            else:
                run, error = runs[(language.flavor, i)]
                if run is None:
                    reason = error.splitlines()[0] if error else "no run"
                    # Only an engine not built yet, or a pattern no command line can carry, excuses a case;
                    # a worker that fails otherwise is a failure, not a case left out.
                    if "isn’t available yet" not in reason and "NUL" not in reason:
                        failed += 1
                        print(f"FAIL {language.id} {case[0]}: the engine run failed: {reason}")
                    skipped.append(f"{case[0]} ({reason})")
                    continue
            for kind in language.kinds:
                gen_args = ["code", "--json", "--lang", language.id, "--kind", kind, "--flavor", "javascript",
                            "--flags", case[2], "--replace", case[4], case[1]]
                code, error = qvx_json(args.qvx, gen_args)
                if code is None:
                    failed += 1
                    print(f"FAIL {language.id} {case[0]} {kind}: qvx code refused: {error}")
                    continue
                name = f"{kind[0]}{i}"
                calls.append((name, kind, i, code))
                if run is None:
                    continue
                if kind == "test":
                    expected[name] = "true" if run["matches"] else "false"
                elif kind == "replace":
                    expected[name] = run["replaced"]["text"] if "replaced" in run else None
                else:
                    case_labels = lua_labels(labels[i]) if language.id == "lua" else labels[i]
                    expected[name] = expected_find(language, case[3], run, case_labels)
        if not calls:
            summary.append(f"{language.id}: nothing compared: " + "; ".join(skipped))
            continue
        work = os.path.join(args.work, language.id)
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        try:
            command = language.program(calls, work)
        except BuildError as e:
            failed += 1
            print(f"FAIL {language.id}: the generated code doesn't build:\n{e}")
            summary.append(f"{language.id}: doesn't build")
            continue
        done = subprocess.run(command + [texts], capture_output=True, cwd=work, timeout=120,
                              env=dict(os.environ, LC_ALL="C.UTF-8", LANG="C.UTF-8", PYTHONIOENCODING="utf-8"))
        output = done.stdout.decode("utf-8", "replace")
        got, current = {}, None
        for line in output.split("\n"):
            if line.startswith("@@"):
                current = line[2:]
                got[current] = []
            elif current is not None:
                got[current].append(line)
        got = {k: "\n".join(v).removesuffix("\n") for k, v in got.items()}
        if language.flavor == "javascript":
            expected = javascript_reference(calls, texts, labels)
        passed = 0
        for name, kind, i, _ in calls:
            want = expected.get(name)
            have_ = got.get(name)
            if have_ is not None and kind != "findall" or (have_ is not None and have_.endswith("\n")):
                have_ = have_.removesuffix("\n")
            if want is not None and have_ == want:
                passed += 1
            else:
                failed += 1
                print(f"FAIL {language.id} {CASES[i][0]} {kind}:\n  expected {want!r}\n  printed  {have_!r}")
        if done.returncode != 0 and not any(name not in got for name, *_ in calls):
            print(f"note: {language.id} exited with {done.returncode}: {done.stderr.decode('utf-8', 'replace')[-400:]}")
        elif done.returncode != 0:
            print(f"{language.id} stopped with {done.returncode}: {done.stderr.decode('utf-8', 'replace')[-800:]}")
        if not calls:
            summary.append(f"{language.id}: nothing compared: " + "; ".join(skipped))
            continue
        line = f"{language.id}: {passed} of {len(calls)} agree ({time.monotonic() - started:.1f} s)"
        if skipped:
            line += "; not compared: " + "; ".join(skipped)
        summary.append(line)
    unit_failed, unit_summary = run_unit_tests(args, languages, unit_runs)
    failed += unit_failed
    summary += unit_summary
    for language_id, why in not_here.items():
        summary.append(f"{language_id}: not run ({why})")
    print("\n".join(summary))
    print(f"{failed} differences" if failed else "every generated program printed what the engine finds")
    return 1 if failed else 0


def javascript_reference(calls, texts, labels):
    """node's own RegExp on the same pattern, written independently of the generator's templates."""
    expected = {}
    script = ["const fs = require('fs')", "const out = {}"]
    for name, kind, i, _ in calls:
        _, pattern, flags, _, replacement = CASES[i]
        text = f"fs.readFileSync({json.dumps(os.path.join(texts, f'{i}.txt'))}, 'utf8')"
        re = f"new RegExp({json.dumps(pattern)}, {json.dumps(flags.replace('g', ''))})"
        if kind == "test":
            script.append(f"out.{name} = {re}.test({text}) ? 'true' : 'false'")
        elif kind == "replace":
            script.append(f"out.{name} = {text}.replace(new RegExp({json.dumps(pattern)}, {json.dumps(flags)}), "
                          f"{json.dumps(replacement)})")
        else:
            all_flags = "".join(sorted(set(flags + "g")))
            script.append(f"{{ const t = {text}; const labels = {json.dumps(labels[i])}; const lines = [];"
                          f" for (const m of t.matchAll(new RegExp({json.dumps(pattern)}, {json.dumps(all_flags)}))) {{"
                          " lines.push(`${m[0]} at ${m.index}`);"
                          " labels.forEach((label, k) => lines.push(`  ${label}: ${m[k + 1]}`)) }"
                          f" out.{name} = lines.join('\\n') }}")
    script.append("process.stdout.write(JSON.stringify(out))")
    done = subprocess.run(["node", "-e", "\n".join(script)], capture_output=True, text=True)
    return json.loads(done.stdout) if done.returncode == 0 else {}


if __name__ == "__main__":
    sys.exit(main())
