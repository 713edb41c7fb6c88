import pytest
import zorvlicences as z
from support import raises

EVALUATE_ERROR = "Error evaluating expression: "


def test_names():
    snakes = {"HTTPServer": "http_server", "userName2FA": "user_name_2_fa", "a__b": "a_b", "a!_b": "a__b", "!abc": "_abc", "é": ""}
    assert {text: z.snakecase(text) for text in snakes} == snakes
    assert z.remove_accents("Élève Œuvre Žø÷") == "Eleve Œuvre Zo÷"
    assert z.make_valid_package_name("mý pkg/1,2 (ß)") == "my~pkg_1_2~"
    assert all(map(z.is_safe_filename, ["", "a.txt", "a/b..c", "..a", "a\\b"]))
    assert not any(map(z.is_safe_filename, [".", "..", "/a", "\\a", "C:a", "a\\\\b", "a/../b", "a\\.."]))


def test_kb():
    sizes = {-1: "", 0: "0 B", 895: "895 B", 896: "0.8 KB", 1000: "0.9 KB", 1023: "1 KB", 2**20: "1 MB", 2**63 - 1: "8192 PB"}
    assert {size: z.kb(size) for size in sizes} == sizes
    assert z.kb(1536, nospace=True) == "1.5KB"
    with pytest.raises(TypeError, match=r"kb\(size:int"):
        z.kb()


@pytest.mark.parametrize(
    "expression, value",
    [
        ("1 + 2 * 3 - 7 mod 4", 4),
        ("6 / 3", 2.0),
        ("-2^2 + 2^-1 + 1e+1", 6.5),
        ("X * 2", 5.0),
        ("'it''s ' + name + raw + other", "it's éb<error>"),
        ("flag AND not 1 >= 2 and ('a' <> 'b' xor false)", True),
        ("(6 and 3) or 8", 10),
        ("if(n = 0, 'none', inttostr(1 mod n))", "none"),
        ("n <> 0 and 1 / n > 1", False),
        ("case(n + 2, 'other', 1, 'one', 2, 'two', 2, 'again')", "two"),
        ("copy(name + 'abc', 2, 2) + delete('éabc', 1, 2) + inttohex(pos('b', 'éb'), 3)", "abbc002"),
        ("round(2.5) + trunc(-1.9) + abs(-3) + strtointdef('x', 10)", 14),
        ("encodedate(2040, 2, 28) + 1.5", (2040, 2, 29, 12, 0, 0, 2, 60, -1)),
        ("formatdatetime('d/mm/yy hh:nn', strtodatetime('2040-02-03T04:05'))", "3/02/40 04:05"),
        ("now >= date and pi > 3", True),
    ],
)
def test_evaluate(expression, value):
    result = z.evaluate(expression, {"x": 2.5, "n": 0, "flag": True, "name": "é", "raw": b"b", "other": None})
    assert (result, type(result)) == (value, type(value))


@pytest.mark.parametrize(
    "expression, message",
    [
        ("if(true, 1, x)", "Unknown identifier: x"),
        ("1 / 0", "Division by zero"),
        ("1 + 'a'", "Type mismatch"),
        ("9223372036854775807 + 1", "Integer overflow"),
        ("sqrt(-1)", "Invalid floating point operation"),
        ("sqrt()", "Function sqrt takes 1"),
        ("'a", "Unterminated string"),
        ("1 2", "Unexpected text"),
        ("", "Unexpected end"),
        *(pytest.param(start * 100_000, "Expression is nested too deeply", id=start) for start in ["(", "-", "not "]),
    ],
)
def test_evaluate_refuses(expression, message):
    with raises(EVALUATE_ERROR + message):
        z.evaluate(expression)


def test_regular_expressions():
    assert z.re_find("(a)(b)?", "xa") == ["a", "a"]
    assert z.re_find("(x)?(.).(b)", "é\nb") == ["é\nb", "", "é", "b"]
    assert z.re_find("A", "abc") is None
    assert z.re_match("b", "abc") and z.re_match("", "") and not z.re_match("^b", "a\nb")
    for pattern in "(", "(a+)+$":
        with raises(EVALUATE_ERROR):
            z.re_match(pattern, "a" * 50 + "!")
