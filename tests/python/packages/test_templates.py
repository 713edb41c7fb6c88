import hashlib
import html
import json
import os
import pathlib
import sys

import pytest
import zorvlicences as z
from support import raises, run_python
from support.http_servers import answer, scripted

RENDER_ERROR = "Error rendering mustache:"
CONFORMANCE_SUITE = pathlib.Path(__file__).parents[4] / "shared" / "vectors" / "mustache"
DATA = {
    "list": ["a", "b", "c"],
    "pair": ["a", "b"],
    "object": {"x": 1, "y": {"z": True}},
    "rows": [{"n": 1, "t": 'a"b'}, {"n": 2**40, "t": None}, "skipped"],
    "count": 7,
    "lines": "a\r\nb\nc",
}


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text.encode())


@pytest.mark.skipif(not CONFORMANCE_SUITE.is_dir(), reason="the public mustache suite is not beside the checkout")
def test_public_conformance_suite(tmp_path):
    cases = [case for path in CONFORMANCE_SUITE.glob("*.json") for case in json.loads(path.read_bytes())["tests"]]
    assert len(cases) == 136
    for index, case in enumerate(cases):
        # Our partials are files, named with their extension.
        for name in case.get("partials", {}):
            for key, text in [("template", case["template"]), *case["partials"].items()]:
                for mark in ">", "> ":
                    text = text.replace(mark + name, mark + name + ".txt")
                (case if key == "template" else case["partials"])[key] = text
        (tmp_path / str(index)).mkdir()
        for name, text in case.get("partials", {}).items():
            write(tmp_path / str(index) / "templates" / "partials" / f"{name}.txt", text)
    write(tmp_path / "cases.json", json.dumps(cases))
    code = """
        import json, os, sys, zorvlicences as z
        for index, case in enumerate(json.load(open(os.path.join(sys.argv[1], "cases.json")))):
            z.set_zorv_base_dir(os.path.join(sys.argv[1], str(index)))
            if z.render_mustache(case["template"], case["data"], True) != case["expected"]:
                print(case["name"])
    """
    assert run_python(code, tmp_path).stdout == ""


def test_escaping_is_inverted_without_the_flag():
    assert z.render_mustache("{{x}} {{{x}}} {{&X}}", {"x": "<"}) == "< &lt; &lt;"
    text = '>"a&&b<c"<>' + "x" * 10_000 + "&"
    escaped = html.escape(text, quote=False).replace('"', "&quot;")
    assert z.render_mustache("{{x}}|{{{x}}}", {"x": text}, escape_for_html=True) == escaped + "|" + text


@pytest.mark.parametrize(
    "tag, text",
    [
        ("count", "7"),
        ("object", '{"x":1,"y":{"z":true}}'),
        ('TOJSON2 "a,b"', '"a,b"'),
        ("ToJson2 object.y", '{"z":true}'),
        ("TOJSON2 missing", ""),
        ("JOIN list", "a,b,c"),
        ("JOIN pair", "a,b"),
        ('JOIN object,"; "', "x; y"),
        ("JOIN [true,null,0.5]", "1,null,0.5"),
        ('JOINVALUES object,"-"', '1-{"z":true}'),
        ('JOINVALUES rows,"-","n"', "1-1099511627776"),
        ('GET object,"y.z",0', "true"),
        ('GET object,"y.q",[1]', "[1]"),
        ("COUNT object", "2"),
        ("COUNT count", ""),
        ("PAD lines,6", "a b c "),
        ('PAD "éèà",2', "é*"),
        ('PADLEFT lines,7,"·x"', "··a b\nc"),
        ("LOCALDATE missing", ""),
        ('LOCALTIME "rubbish"', ""),
        ("FIRST list,9", '["a","b","c"]'),
        ('JOIN (LAST list,2),""', "bc"),
        ("LAST list,0", "[]"),
        ("SLICE list,10,20", '["c"]'),
        ("SLICE list,-9,-1", '["a","b"]'),
        ("SLICE [],1,0", "[]"),
        ('B64DECODE B64ENCODE "é"', "é"),
        ('B64DECODE "?"', ""),
        *((f"{kind} count", hashlib.new(kind, b"7").hexdigest()) for kind in ["sha256", "sha1", "md5"]),
        ("CHR 195,425", "é"),
        ('CSV rows,";"', 'n;t\r\n1;"a""b"\r\n"1099511627776";"null"\r\n'),
        ('CSV [{"":1,"a.b":"x"}],";"', ';a.b\r\n1;"x"\r\n'),
        ("#ITEMS object}}{{key}},{{/ITEMS", "x,y,"),
        ('IIF "0","yes","no"', "yes"),
        ('IIF 0.5,"yes","no"', "no"),
        ('UNCAMELCASE "HTTPServerName2ViaDNS"', "HTTP server name 2 via DNS"),
        ('UNCAMELCASE "Error__NotFoundÉté"', "Error: Not foundÉté"),
        ('UNSNAKECASE "user_name_id"', "user name id"),
        ('EVALUATE "X + 2",object', "3"),
        ('EVALUATE ["1+2"]', "3"),
        ('EVALUATE "1+2"', ""),
        ('EVALUATE "q",object', "Error evaluating: Unknown identifier: q"),
        ('EVALUATE "1+",object,"fallback"', "fallback"),
        ('HTTPGET "http://127.0.0.1:","1/"', ""),
    ],
)
def test_helpers(tag, text):
    assert z.render_mustache("{{" + tag + "}}", DATA) == text


def test_one_time_code():
    secret = z.totp_generate_secret()
    assert z.totp_validate(secret, int(z.render_mustache("{{CALCTOTP .}}", secret)))


def test_local_times():
    template = "{{LOCALDATETIME .}}|{{LOCALDATE .}} {{LOCALTIME .}}"
    code = f"import zorvlicences as z; print(z.render_mustache({template!r}, '2040-12-31T23:30:45'))"
    whole, parts = run_python(code, env={"TZ": "EET-2", "LC_ALL": "C"}).stdout.strip().split("|")
    assert whole == parts and "30:45" in whole
    # Wine takes its zone and language when its server starts.
    assert sys.platform == "win32" or whole == "01/01/41 01:30:45"


def test_http_helpers():
    def script(request):
        if request.method == "POST":
            return answer(500, request.body, "Content-Type: text/plain")
        return answer(200, b'[{"a": 1}, {"b": {"c": 2}}]', "Content-Type: application/json")

    template = '{{CSV (HTTPGET .,"/rows"),",","a","b.c"}}{{HTTPPOSTSAFE .,[1]}}'
    code = f"import sys, zorvlicences as z; print(repr(z.render_mustache({template!r}, sys.argv[1])))"
    with scripted(script) as server:
        assert run_python(code, server.url).stdout.strip() == repr('a,b.c\r\n1,"null"\r\n"null","2"\r\n[1]')
    assert [request.path for request in server.requests] == ["/rows", "/"]


@pytest.mark.parametrize(
    "template",
    [
        "{{#a}}",
        "{{/a}}",
        "{{#a}}{{/b}}",
        "{{a",
        "{{=|=}}",
        '{{PAD count,"wide"}}',
        '{{CSV rows,",","missing"}}',
        "{{CALCTOTP missing}}",
        pytest.param("{{#a}}" * 10_000, id="deep sections"),
        pytest.param("{{" + "MD5 " * 10_000 + "a}}", id="deep calls"),
    ],
)
def test_refusals(template):
    with raises(RENDER_ERROR):
        z.render_mustache(template, DATA)


@pytest.mark.windows_only("only a 32-bit size wraps round at these widths")
@pytest.mark.parametrize("width, fill", [(1431655767, "€"), (1431655800, "€"), (1073741825, "😀")])
def test_a_padding_past_the_address_space_is_refused(width, fill):
    for helper in "PAD", "PADLEFT":
        with raises(RENDER_ERROR + "Out of memory"):
            z.render_mustache(f'{{{{{helper} s,{width},"{fill}"}}}}', {"s": "ab"})


def test_template_files_and_partials(tmp_path):
    candidates = z.get_template_filenames("a.html", "app", "mail")
    language = os.path.basename(candidates[0]).split(".")[1]
    assert len(candidates) == 6 and candidates[1].endswith(os.path.join("app", "templates", "mail", "a.html"))

    for name, text in {
        "templates/partials/head.html": "product",
        f"templates/partials/head.{language}.html": "translated",
        "templates/partials/foot.html": "product",
        f"templates/partials/foot.{language}.html": "translated",
        "custom_templates/partials/foot.html": "custom",
        "templates/partials/loop.txt": "{{>loop.txt}}{{>loop.txt}}",
        "templates/secret.txt": "secret",
    }.items():
        write(tmp_path / name, text)
    code = """
        import sys, zorvlicences as z
        z.set_zorv_base_dir(sys.argv[1])
        print(len(z.get_template_filenames(["foot.html", "none.html"], subdir="partials", only_existing=True)))
        print(z.render_mustache("{{>head.html}} {{>foot.html}}{{>../secret.txt}}", {}))
        z.render_mustache("{{>loop.txt}}", {})
    """
    result = run_python(code, tmp_path, check=False)
    assert result.stdout == "3\ntranslated custom\n" and RENDER_ERROR in result.stderr
