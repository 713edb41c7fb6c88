import collections
import datetime
import json
import sys

import pytest
import zorvlicences as z
from support import GoneProxy, Month13, NoDate, Point, attributes_asked, raises, sized

LOAD_ERROR = "Error loading json data: "
DUMP_ERROR = "Error dumping to json data:"


class Record:
    def __init__(self, make):
        self.as_dict = make

    def __str__(self):
        return "a record"


def test_agrees_with_the_standard_library():
    # Past many distinct names, names that repeat are read as well.
    data = {"a": [1, -(2**63), 0.25, True, None, [], {}], "A": 'é😀"\\/\b\x00\x1f\x7f', **{str(i): i for i in range(2000)}}
    data["records"] = [{"a": i, "é": [i]} for i in range(3)]
    text = json.dumps(data, separators=(",", ":"), ensure_ascii=False)
    assert z.zorvjsondumps(data) == z.zorvjsondumps(collections.OrderedDict(data)) == text
    assert list(z.zorvjsonloads(json.dumps(data, indent=1)).items()) == list(data.items())


@pytest.mark.parametrize(
    "text, value",
    [
        ("[1.5, 1.2345, 1.23456, 1e3, 9223372036854775808]", [1.5, 1.2345, "1.23456", "1e3", "9223372036854775808"]),
        (b'["\xff"]\0 rubbish', ["\ufffd"]),
        ('{"a": 1, "b": 2, "a": 3}', {"a": 3, "b": 2}),
    ],
)
def test_loads(text, value):
    assert z.zorvjsonloads(text) == value


@pytest.mark.parametrize("text", ["", "1", '"a"', "[1", "{1: 2}", "[] []", pytest.param("[" * 100_000, id="deep")])
def test_loads_refuses(text):
    with raises(LOAD_ERROR):
        z.zorvjsonloads(text)


@pytest.mark.parametrize(
    "value, text",
    [
        ((1.0, 1e16, 1e-7, float("nan"), 2**64), '[1.0,1e+16,1e-07,null,"18446744073709551616"]'),
        ({"1": "a", None: b"b", 1: "c"}, '{"1":"c","None":"b"}'),
        ([Record(lambda: {"x": {2}}), Record(lambda: 1 / 0), Record(list)], '[{"x":"{2}"},"a record","a record"]'),
        (datetime.datetime(2040, 1, 2, 3, 4, 5), '"2040-01-02T03:04:05"'),
        (["\ud800"], '["?"]'),
    ],
)
def test_dumps(value, text):
    assert z.zorvjsondumps(value) == text


class Dict(dict):
    pass


def test_a_dict_is_read_in_its_own_order():
    ordered = collections.OrderedDict(a=1, b={"c": 2}, d=3)
    ordered.move_to_end("a")
    text = '{"b":{"c":2},"d":3,"a":1}'
    assert z.zorvjsondumps(ordered) == text and z.zorvjsondumps({"x": [ordered]}) == '{"x":[' + text + "]}"
    assert z.jsonresultsdumps([ordered, ordered]) == '{"fieldCount":3,"rowCount":2,"values":["b","d","a",{"c":2},3,1,{"c":2},3,1]}'
    assert z.render_mustache("{{ToJson2 o}}", {"o": ordered}) == text
    # Keys that share a text are merged where the first stood, whatever the kind of dict.
    for kind in dict, Dict, collections.OrderedDict:
        assert z.zorvjsondumps(kind([("1", "a"), ("b", 0), (1, "c")])) == '{"1":"c","b":0}'
        assert z.render_mustache("{{ToJson2 o}}", {"o": kind([("1", "a"), (1, "c")])}) == '{"1":"c"}'


def test_dumps_survives_values_that_contain_or_change_themselves():
    loop = []
    loop.append(loop)
    record = Record(lambda: {"self": record})
    for value in loop, record:
        with raises(DUMP_ERROR):
            z.zorvjsondumps(value)
    items = [Record(lambda: items.clear() or {}), 1, 2]
    assert z.zorvjsondumps(items) == "[{}]"


def openid_setting(proxy):
    client = z.openidconnect.OpenIdConnectClient()
    client.config = {"scope": proxy}
    return client.scope


def openid_scope(value):
    client = z.openidconnect.OpenIdConnectClient()
    client.scope = value
    return client.scope


def ldap_setting(proxy):
    settings = z.pyldap.PyLdapClientSettings()
    settings.username = proxy
    return settings.username


# Every caller of the conversion, with what it makes of an object that converts as "gone".
CALLERS = [
    pytest.param(lambda o: z.zorvjsondumps([o]), '["gone"]', id="dumps"),
    pytest.param(lambda o: z.zorvjsondumps({"a": o, 1: 2}), '{"a":"gone","1":2}', id="dumps-merged-keys"),
    pytest.param(lambda o: z.zorvjsondumps(collections.OrderedDict(a=o)), '{"a":"gone"}', id="dumps-ordered"),
    pytest.param(lambda o: z.jsonresultsdumps([{"k": o}]), '{"fieldCount":1,"rowCount":1,"values":["k","gone"]}', id="columns"),
    pytest.param(lambda o: z.render_mustache("{{k}}", {"k": o}), "gone", id="mustache"),
    pytest.param(lambda o: z.render_mustache("{{ToJson2 k}}", {"k": o}), '"gone"', id="mustache-json"),
    pytest.param(openid_setting, "gone", id="openid"),
    pytest.param(openid_scope, "gone", id="openid-scope"),
    pytest.param(ldap_setting, "gone", id="ldap"),
]


@pytest.mark.parametrize("error", [ConnectionError, AttributeError])
@pytest.mark.parametrize("convert, result", CALLERS)
def test_an_object_whose_type_tests_raise_is_its_str(convert, result, error):
    proxy = GoneProxy(error)
    assert convert(proxy) == result
    asked = attributes_asked(proxy)
    assert "as_dict" in asked and len(asked) == len(set(asked)), "its types are tested once"


@pytest.mark.parametrize(
    "kind",
    [sized(RuntimeError), sized(RuntimeError, tuple), sized(sys.maxsize), sized(2**40)],
    ids=["raises", "tuple-raises", "maxsize", "2**40"],
)
@pytest.mark.parametrize("convert, result", CALLERS)
def test_a_sequence_is_its_items_whatever_its_length_says(convert, result, kind):
    items = [Point(), 2]
    assert convert(kind(items)) == convert(items)


class Measure(float):
    def as_dict(self):
        return {"value": float(self)}


@pytest.mark.parametrize("value", [NoDate(), Month13(2024, 1, 1)], ids=["30-february", "month-13"])
@pytest.mark.parametrize("convert, result", CALLERS)
def test_a_datetime_that_holds_no_date_is_its_str(convert, result, value):
    assert convert(value) == result


def test_an_object_with_as_dict_is_its_dict_before_it_is_a_float():
    assert z.zorvjsondumps([Measure(1.5), 2.5]) == '[{"value":1.5},2.5]'
    assert z.render_mustache("{{ToJson2 k}}", {"k": Measure(1.5)}) == '{"value":1.5}'


@pytest.mark.parametrize("kind", [dict, Dict, collections.OrderedDict])
def test_a_dict_is_written_as_it_stood_when_the_writer_reached_it(kind):
    asked = []

    class Grows:
        def __str__(self):
            asked.append(1)
            record[1] = "added"
            record["z"] = "added"
            return "grows"

    def write(convert):
        nonlocal record
        asked.clear()
        record = kind([("a", 1), ("b", Grows()), ("c", 3)])
        return convert(record), len(asked)

    record = None
    assert write(z.zorvjsondumps) == ('{"a":1,"b":"grows","c":3}', 1)
    assert write(lambda r: z.zorvjsondumps([r])) == ('[{"a":1,"b":"grows","c":3}]', 1)
    assert write(lambda r: z.jsonresultsdumps([r])) == ('{"fieldCount":3,"rowCount":1,"values":["a","b","c",1,"grows",3]}', 1)
    assert write(lambda r: z.render_mustache("{{ToJson2 r}}", {"r": r})) == ('{"a":1,"b":"grows","c":3}', 1)


def test_columnar_form():
    records = [{"a": 1, "b": "x"}, {"a": 1.23456, "b": {"c": []}}]
    text = '{"fieldCount":2,"rowCount":2,"values":["a","b",1,"x",1.23456,{"c":[]}]}'
    assert z.jsonresultsdumps(records) == text
    assert z.jsonresultsloads("\n " + text) == z.jsonresultsloads(text.replace('"rowCount":2,', "")) == records
    assert (z.jsonresultsdumps([]), z.jsonresultsdumps("x"), z.jsonresultsloads("[1,2]")) == ("[]", "", None)


@pytest.mark.parametrize(
    "records, message",
    [
        ([{}], "Value[0] is not an object"),
        ([{"a": 1}, {"a": 2, "b": 3}], "Value[1] not expected object"),
        ([{"a": 1, "b": 2}, {"b": 3, "a": 4}], "Value[1] field=b expected=a"),
    ],
)
def test_columnar_dump_refuses(records, message):
    with raises(f"{DUMP_ERROR}jsonresultsdumps: {message}"):
        z.jsonresultsdumps(records)


@pytest.mark.parametrize(
    "rest",
    [
        '0,"values":[]',
        '1,"rowCount":-1,"values":["a"]',
        '1,"rowCount":2000000000,"values":["a",1]',
        '2,"values":["a","b",1]',
        '1,"values":[5,1]',
    ],
)
def test_columnar_load_refuses(rest):
    with raises(LOAD_ERROR):
        z.jsonresultsloads('{"fieldCount":' + rest + "}")
