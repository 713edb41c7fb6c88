import pystache
import zorvlicences as z
from harness import compare

TEMPLATE = "<table>\n{{#rows}}<tr><td>{{name}}</td><td>{{size}}</td>{{#installed}}<td>yes</td>{{/installed}}</tr>\n{{/rows}}"
DATA = {"rows": [{"name": f"<package {i}>", "size": i, "installed": i % 2 == 0} for i in range(10_000)]}


def main():
    def ours():
        return z.render_mustache(TEMPLATE, DATA, True)

    assert ours() == pystache.render(TEMPLATE, DATA)
    compare("a template over 10,000 rows", ours, {"pystache": lambda: pystache.render(TEMPLATE, DATA)}, at_most=0.1)
