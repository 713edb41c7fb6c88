"""Holds stubs/ to the module on both targets, where scripts/lint's stubtest sees the Linux module only: the
names, and what stubtest cannot see, the parameters of functions without signatures, the values of constants and
the attributes that only instances have.

The calls here are meant to be refused by the argument parser, before they do anything. A function without
parameters may ignore its arguments and run, so only its name is checked.
"""

import ast
import inspect
import pathlib
import pydoc
import re

import pytest
import zorvlicences

STUBS = pathlib.Path(__file__).parents[2] / "stubs" / "zorvlicences"
# The types that the parser itself converts, and so can refuse.
SAMPLES = {"str": "", "_Data": b"", "int": 0, "bool": False}


class Unconvertible:
    def __bool__(self):
        raise TypeError("not a flag")


def names_in(stub):
    for node in stub.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            yield node.name
        elif isinstance(node, ast.AnnAssign):
            yield node.target.id
        elif isinstance(node, ast.ImportFrom):
            yield from (alias.asname for alias in node.names if alias.asname)


def public(names):
    return {name for name in names if not name.startswith("_")}


def read_scopes():
    """Each module and class, with its stub."""
    modules = {"__init__": zorvlicences, **dict(inspect.getmembers(zorvlicences, inspect.ismodule))}
    for name, module in modules.items():
        stub = ast.parse((STUBS / f"{name}.pyi").read_text(encoding="utf-8"))
        yield module, stub
        for node in stub.body:
            if isinstance(node, ast.ClassDef):
                yield getattr(module, node.name), node


def parameters_of(function):
    parameters = function.args.posonlyargs + function.args.args
    return [parameter for parameter in parameters if parameter.arg != "self"]


def types_of(parameter):
    return ast.unparse(parameter.annotation).split(" | ")


def sample_for(parameter):
    """None wherever the stub allows it, which the parser must then accept."""
    types = types_of(parameter)
    return None if "None" in types else SAMPLES.get(types[0], [])


def bound(owner, name):
    if inspect.ismodule(owner):
        return getattr(owner, name)
    if name == "__init__":
        return owner
    return getattr(owner.__new__(owner), name)


def refusal(call, *arguments, **keywords):
    with pytest.raises((TypeError, ValueError)) as error:
        call(*arguments, **keywords)
    return str(error.value)


SCOPES = list(read_scopes())
FUNCTIONS = [
    pytest.param(owner, node, id=f"{owner.__name__}.{node.name}")
    for owner, stub in SCOPES
    for node in stub.body
    if isinstance(node, ast.FunctionDef) and parameters_of(node) and not node.name.endswith("item__")
]


@pytest.mark.parametrize("owner, stub", SCOPES, ids=[owner.__name__ for owner, _ in SCOPES])
def test_names_and_constants(owner, stub):
    declared, listed = public(names_in(stub)), public(dir(owner))
    # The settings of an OpenID Connect client are found by name: neither its type nor dir() lists them.
    if owner is zorvlicences.openidconnect.OpenIdConnectClient:
        client = owner()
        listed |= {name for name in declared - listed if hasattr(client, name)}
    assert declared == listed

    for node in stub.body:
        if isinstance(node, ast.AnnAssign) and isinstance(node.value, ast.Constant):
            assert getattr(owner, node.target.id) == node.value.value, node.target.id


@pytest.mark.parametrize("owner, function", FUNCTIONS)
def test_parameters(owner, function):
    call = bound(owner, function.name)
    names = [parameter.arg for parameter in parameters_of(function)]
    samples = [sample_for(parameter) for parameter in parameters_of(function)]
    required = len(names) - len(function.args.defaults)

    too_many = refusal(call, *[Unconvertible()] * 99)
    if not too_many.startswith("Bad arguments"):  # the RSA functions have a text of their own
        assert re.search(rf"takes (at most|exactly) {len(names)} argument", too_many)

    if function.args.posonlyargs:
        assert "takes no keyword arguments" in refusal(call, **{names[0]: samples[0]})
        assert re.search(rf"takes (at least|exactly) {required} argument|Bad arguments", refusal(call))
        return

    for i, name in enumerate(names):
        if i < required:
            assert f"missing required argument '{name}' (pos {i + 1})" in refusal(call, *samples[:i])
        elif i + 1 < len(names):
            twice = refusal(call, *samples[: i + 1], **{name: samples[i]})
            assert f"given by name ('{name}') and position ({i + 1})" in twice

    # The last optional parameter cannot be given twice, as that would be one argument too many.
    last = {names[-1]: samples[-1]}
    if len(names) - required > 1:
        assert "'unknown' is an invalid keyword" in refusal(call, *samples[:required], **last, unknown=0)
    elif len(names) > required and types_of(parameters_of(function)[-1])[0] in SAMPLES:
        wrong_type = refusal(call, *samples[:required], **{names[-1]: Unconvertible()})
        assert re.search("Unconvertible|not a flag", wrong_type)


def stub_signature(function, module):
    """The stub's parameters as inspect shows them: a name in a default is the module's constant."""

    def value_of(node):
        if isinstance(node, ast.Name):
            return getattr(module, node.id)
        return ast.literal_eval(node)

    arguments, kind = function.args, inspect.Parameter
    positional = arguments.posonlyargs + arguments.args
    defaults = [inspect.Parameter.empty] * (len(positional) - len(arguments.defaults)) + list(map(value_of, arguments.defaults))
    parameters = [
        kind(argument.arg, kind.POSITIONAL_ONLY if argument in arguments.posonlyargs else kind.POSITIONAL_OR_KEYWORD, default=default)
        for argument, default in zip(positional, defaults)
    ]
    for argument, default in zip(arguments.kwonlyargs, arguments.kw_defaults):
        parameters.append(kind(argument.arg, kind.KEYWORD_ONLY, default=kind.empty if default is None else value_of(default)))
    return inspect.Signature(parameters)


def module_functions():
    """Each function of each module, with its stub's definition, also where a stub takes it from the package."""
    package = {node.name: node for node in SCOPES[0][1].body if isinstance(node, ast.FunctionDef)}
    for module, stub in SCOPES:
        if not inspect.ismodule(module):
            continue
        for node in stub.body:
            if isinstance(node, ast.FunctionDef):
                yield module, node
            elif isinstance(node, ast.ImportFrom):
                yield from ((module, package[alias.name]) for alias in node.names if alias.name in package)


MODULE_FUNCTIONS = list(module_functions())


def test_every_function_has_its_stubs_signature():
    assert len(MODULE_FUNCTIONS) >= 104
    for module, function in MODULE_FUNCTIONS:
        runtime = getattr(module, function.name)
        assert inspect.signature(runtime) == stub_signature(function, zorvlicences), f"{module.__name__}.{function.name}"
        # help() shows it too, before the function's own text.
        assert pydoc.render_doc(runtime, renderer=pydoc.plaintext).splitlines()[2].startswith(function.name + str(inspect.signature(runtime)))
