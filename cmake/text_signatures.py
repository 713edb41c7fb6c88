"""python3 text_signatures.py OUTPUT TABLE=STUB...: writes the C++ header that holds, for each stub, the text
signature of each of its module's functions, in the form that inspect.signature reads from a docstring.

A function that a stub imports from the package ("from . import name as name") has the package's signature.
"""

import ast
import json
import pathlib
import sys


def parameter(argument, default):
    return argument.arg if default is None else f"{argument.arg}={ast.unparse(default)}"


def text_signature(function):
    arguments = function.args
    positional = arguments.posonlyargs + arguments.args
    defaults = [None] * (len(positional) - len(arguments.defaults)) + arguments.defaults
    parts = [parameter(argument, default) for argument, default in zip(positional, defaults)]
    if arguments.posonlyargs:
        parts.insert(len(arguments.posonlyargs), "/")
    if arguments.vararg:
        parts.append("*" + arguments.vararg.arg)
    elif arguments.kwonlyargs:
        parts.append("*")
    parts += [parameter(argument, default) for argument, default in zip(arguments.kwonlyargs, arguments.kw_defaults)]
    if arguments.kwarg:
        parts.append("**" + arguments.kwarg.arg)
    return "(" + ", ".join(parts) + ")"


def functions_of(path):
    return {node.name: node for node in ast.parse(path.read_text(encoding="utf-8")).body if isinstance(node, ast.FunctionDef)}


def signatures_of(path):
    package = functions_of(path.with_name("__init__.pyi"))
    found = {name: text_signature(node) for name, node in functions_of(path).items()}
    for node in ast.parse(path.read_text(encoding="utf-8")).body:
        if isinstance(node, ast.ImportFrom) and node.level == 1 and not node.module:
            for alias in node.names:
                if alias.name in package:
                    found[alias.asname or alias.name] = text_signature(package[alias.name])
    return found


def main(output, *tables):
    lines = [
        "// Made from the stubs by cmake/text_signatures.py.",
        "#pragma once",
        "",
        '#include "python/module.h"',
        "",
        "namespace zorv {",
    ]
    for table in tables:
        name, _, stub = table.partition("=")
        rows = [f"    {{{json.dumps(function)}, {json.dumps(text)}}}," for function, text in sorted(signatures_of(pathlib.Path(stub)).items())]
        lines += ["", f"inline constexpr TTextSignature {name}[] = {{", *rows, "};"]
    lines += ["", "}  // namespace zorv", ""]
    text = "\n".join(lines)
    target = pathlib.Path(output)
    if not target.exists() or target.read_text(encoding="utf-8") != text:
        target.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
