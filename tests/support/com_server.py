"""Serves the objects of `update_agent` through IDispatch, as in-process COM classes. For Windows only."""

import ctypes as c
import datetime
import uuid
import winreg

ole, automation = c.WinDLL("ole32"), c.WinDLL("oleaut32")
automation.SysAllocString.restype = POINTER = c.c_void_p
VT_I4, VT_DATE, VT_BSTR, VT_DISPATCH, VT_BOOL, VT_DECIMAL = 3, 7, 8, 9, 11, 14
PROPERTY_PUT, E_NOINTERFACE, DISP_E_EXCEPTION = 4, 0x80004002, 0x80020009
IUNKNOWN, IFACTORY, IDISPATCH = (uuid.UUID(f"{n:08x}-0000-0000-c000-000000000046").bytes_le for n in (0, 1, 0x20400))


class Value(c.Union):
    _fields_ = [("long", c.c_long), ("flag", c.c_short), ("date", c.c_double), ("low", c.c_uint64), ("pointer", POINTER)]


class Variant(c.Structure):
    _fields_ = [("type", c.c_ushort), ("decimal", c.c_ushort * 3), ("value", Value)]


class Parameters(c.Structure):
    _fields_ = [("values", c.POINTER(Variant)), ("named", POINTER), ("count", c.c_uint), ("named_count", c.c_uint)]


def method(function, *types):
    return c.WINFUNCTYPE(c.c_ulong, POINTER, *types)(function)


INVOKE = c.c_long, c.c_char_p, c.c_ulong, c.c_ushort, c.POINTER(Parameters), c.POINTER(Variant), c.POINTER(c.c_ulong), POINTER
served, names = {}, []


def serve(target, table):
    """The address of a COM object, which lives until the process ends."""
    body = POINTER(c.addressof(table))
    served[c.addressof(body)] = target, body
    return c.addressof(body)


def make_table(interface, *methods):
    def query_interface(this, wanted, result):
        result[0] = this if c.string_at(wanted, 16) in (IUNKNOWN, interface) else None
        return 0 if result[0] else E_NOINTERFACE

    methods = method(query_interface, POINTER, c.POINTER(POINTER)), method(lambda this: 2), method(lambda this: 1), *methods
    table = (POINTER * len(methods))(*(c.cast(each, POINTER) for each in methods))
    table.methods = methods
    return table


def to_variant(value):
    if value is None or hasattr(value, "invoke"):
        return Variant(VT_DISPATCH, value=Value(pointer=value and serve(value, DISPATCH)))
    if isinstance(value, bool):
        return Variant(VT_BOOL, value=Value(flag=-value))
    if isinstance(value, int):
        return Variant(VT_I4, value=Value(long=value)) if value < 2**32 else Variant(VT_DECIMAL, value=Value(low=value))
    if isinstance(value, str):
        return Variant(VT_BSTR, value=Value(pointer=automation.SysAllocString(value)))
    return Variant(VT_DATE, value=Value(date=(value - datetime.datetime(1899, 12, 30)) / datetime.timedelta(1)))


def callback_at(address):
    table = c.cast(address, c.POINTER(c.POINTER(POINTER)))[0]
    method(table[1])(address)  # AddRef

    def call(*arguments):
        values = (Variant * len(arguments))(*map(to_variant, reversed(arguments)))
        method(table[6], *INVOKE)(address, 0, bytes(16), 0, 1, Parameters(values, None, len(values)), None, None, None)

    return call


def from_variant(variant):
    value = variant.value
    if variant.type == VT_DISPATCH:
        return served[value.pointer][0] if value.pointer in served else callback_at(value.pointer)
    if variant.type == VT_BSTR:
        return c.wstring_at(value.pointer)
    return {0: None, VT_BOOL: bool(value.flag), VT_I4: value.long}[variant.type]


def ids_of_names(this, interface, wanted, count, locale, result):
    names.append(wanted[0])
    result[0] = len(names) - 1
    return 0


def invoke(this, member, interface, locale, kind, parameters, result, exception, bad_argument):
    given, put = parameters[0], kind == PROPERTY_PUT
    assert given.named_count == put
    arguments = [from_variant(given.values[i]) for i in reversed(range(given.count))]
    code, value = served[this][0].invoke(names[member], arguments, put)
    if code:
        exception[1], exception[7] = automation.SysAllocString("Agent"), code  # bstrSource and scode
        return DISP_E_EXCEPTION
    if result:
        result[0] = to_variant(value)
    return 0


def create_instance(this, outer, interface, result):
    result[0] = serve(served[this][0](), DISPATCH)
    return 0


DISPATCH = make_table(
    IDISPATCH,
    None,
    None,
    method(ids_of_names, POINTER, c.POINTER(c.c_wchar_p), c.c_uint, c.c_ulong, c.POINTER(c.c_long)),
    method(invoke, *INVOKE),
)
FACTORY = make_table(IFACTORY, method(create_instance, POINTER, POINTER, c.POINTER(POINTER)))


def register(prog_id, create):
    """Changes the registry: the name now leads to a class of this process."""
    class_id = uuid.uuid4()
    winreg.SetValue(winreg.HKEY_CLASSES_ROOT, prog_id + r"\CLSID", winreg.REG_SZ, f"{{{class_id}}}")
    ole.CoInitializeEx(None, 0)
    assert ole.CoRegisterClassObject(class_id.bytes_le, serve(create, FACTORY), 1, 1, c.byref(c.c_ulong())) == 0
