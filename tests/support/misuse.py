"""Calls all that the module offers with arguments that make no sense. Prints each name before it is tried.

It must run where it can do no harm: in a scratch folder, without a network and with nothing on the PATH.
"""

import itertools
import os
import socket
import types

import zorvlicences

NUMBERS = [0, -1, 2**31, -(2**31), 2**63, 2**200, float("nan")]
TEXTS = ["", "x" * 300_000, "\udc80", b"", b"\xff\0" * 40]
OTHERS = [None, [], [None, 1], ("x",), {}, {"x": None, 1: 2}, object(), lambda *arguments: 1 / 0]
MOST_ARGUMENTS = 16


def fits(function, *arguments):
    """Calls it, and tells whether the arguments were of the right number and types."""
    try:
        function(*arguments)
    except TypeError:
        return False
    except SystemError as error:
        # Any other comes from the interpreter, which has found a broken call.
        assert "must be LdapClientSettings" in str(error), f"{function} {arguments!r:.200}"
    except Exception:
        pass
    return True


def fitting_arguments(function):
    """The longest list of plain arguments that gets past the function's parser."""
    lists = (list(items) for count in range(7) for items in itertools.product(["x", 1], repeat=count))
    arguments = next((items for items in lists if fits(function, *items)), [])
    while len(arguments) < MOST_ARGUMENTS:
        following = [item for item in ["x", 1] if fits(function, *arguments, item)]
        if not following:
            break
        arguments.append(following[0])
    return arguments


def misuse_function(function):
    arguments = fitting_arguments(function)
    for position in range(len(arguments)):
        for value in NUMBERS + TEXTS + OTHERS:
            fits(function, *arguments[:position], value, *arguments[position + 1 :])


def misuse_object(instance):
    for name, member in vars(type(instance)).items():
        print(" ", name, flush=True)
        if isinstance(member, types.GetSetDescriptorType):
            fits(getattr, instance, name)
            fits(delattr, instance, name)
            for value in NUMBERS + TEXTS + OTHERS:
                fits(setattr, instance, name, value)
                fits(getattr, instance, name)
        elif callable(member) and name != "__new__":
            misuse_function(member.__get__(instance))


def misuse_module(module):
    for name, member in sorted(vars(module).items()):
        print(name, flush=True)
        if isinstance(member, types.ModuleType):
            misuse_module(member)
        elif isinstance(member, type):
            # Every member must cope with an object whose __init__ has not run, or has failed.
            misuse_object(member.__new__(member))
        elif callable(member):
            zorvlicences.set_zorv_base_dir(os.getcwd())
            misuse_function(member)


if __name__ == "__main__":
    # With their ports taken, the calls that wait for a browser give up at once.
    with socket.create_server(("", 1)), socket.create_server(("", 8095)):
        misuse_module(zorvlicences)
    print("survived")
