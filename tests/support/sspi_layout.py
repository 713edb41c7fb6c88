"""Makes Wine's Kerberos wrap and unwrap as Windows does, for the DLL in this process.

Windows writes a wrapped message as token, data and padding, and takes one back as a single stream. Wine cuts it
into data and token, in that order, and knows no stream. The cryptography stays Wine's; the keys must be AES.
"""

import ctypes
import sys
from ctypes import POINTER, c_long, c_ulong, c_void_p, memmove, string_at

DATA, TOKEN, PADDING, STREAM = 1, 2, 9, 10
INVALID_TOKEN = 0x80090308


class Buffer(ctypes.Structure):
    _fields_ = [("size", c_ulong), ("type", c_ulong), ("start", c_void_p)]


class Message(ctypes.Structure):
    _fields_ = [("version", c_ulong), ("count", c_ulong), ("buffers", POINTER(Buffer))]


Encrypt = ctypes.WINFUNCTYPE(c_long, c_void_p, c_ulong, POINTER(Message), c_ulong)
Decrypt = ctypes.WINFUNCTYPE(c_long, c_void_p, POINTER(Message), c_ulong, c_void_p)
wine_encrypt = Encrypt(("EncryptMessage", ctypes.windll.secur32))
wine_decrypt = Decrypt(("DecryptMessage", ctypes.windll.secur32))


def buffers_of(message, *types):
    buffers = [message[0].buffers[i] for i in range(message[0].count)]
    return buffers if tuple(buffer.type for buffer in buffers) == types else None


@Encrypt
def encrypt(context, quality, message, sequence):
    if not (buffers := buffers_of(message, TOKEN, DATA, PADDING)):
        return INVALID_TOKEN
    token, data, padding = buffers
    status = wine_encrypt(context, quality, message, sequence)
    whole = string_at(data.start, data.size) + string_at(token.start, token.size)
    memmove(token.start, whole, token.size)
    memmove(data.start, whole[token.size :], data.size)
    padding.size = 0
    return status


@Decrypt
def decrypt(context, message, sequence, quality):
    if not (buffers := buffers_of(message, STREAM, DATA)):
        return INVALID_TOKEN
    stream, data = buffers
    overhead = 60 if string_at(stream.start, 3)[2] & 2 else 28  # sealed or only signed, RFC 4121
    data.start, data.size = stream.start, stream.size - overhead
    parts = (Buffer * 2)(data, Buffer(overhead, TOKEN, data.start + data.size))
    return wine_decrypt(context, Message(0, 2, parts), sequence, quality)


def install():
    """Redirects the two entries of the DLL's import table."""
    base = ctypes.WinDLL(sys.modules["zorvlicences"].__file__)._handle
    image = string_at(base, c_ulong.from_address(base + c_ulong.from_address(base + 0x3C).value + 0x50).value)
    for original, replacement in (wine_encrypt, encrypt), (wine_decrypt, decrypt):
        entry = base + image.index(bytes(original))
        ctypes.windll.kernel32.VirtualProtect(c_void_p(entry), 4, 0x04, ctypes.byref(c_ulong()))
        memmove(entry, bytes(replacement), 4)
