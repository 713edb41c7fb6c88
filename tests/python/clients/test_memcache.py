import getpass

import pytest
import zorvlicences as z
from support import raises
from support.agent_services import cache_service
from support.http_servers import free_port, scripted_apart

Client = z.zorvmemcache.ZorvMemcacheClient


@pytest.fixture
def service():
    with scripted_apart(cache_service) as served:
        served.client = Client(str(served.port))
        yield served


def test_values_come_back_over_one_connection(service):
    cache, key = service.client, "a b&é"
    assert cache.set(key, b"\0\xff", 60) and cache.set("text", "é") and cache.last_error == "stored"
    assert (cache.get(key), cache.get("text", "x"), cache.count()) == (b"\0\xff", "é".encode(), 2)
    assert cache.delete(key) and not cache.delete(key) and not cache.exists(key)
    assert (cache.get(key), cache.get(key, ""), cache.get(key, "x")) == (None, b"", b"x")
    assert cache.set("text", None) and cache.set("text", None) and cache.count() == 0

    requests = service.requests()
    assert [f"{request.method} {request.path}" for request in requests[:6]] == [
        "POST /?key=a%20b%26%C3%A9&ttl=60",
        "POST /?key=text&ttl=-1",
        "HEAD /?key=a%20b%26%C3%A9",
        "GET /?key=a%20b%26%C3%A9",
        "GET /?key=text",
        "GET /?key=_%23ZMC_COUNT_",
    ]
    assert requests[0].headers["Content-Type"] == "application/binary"
    assert len({request.port for request in requests}) == 1
    assert not any("Authorization" in request.headers for request in requests)


def test_a_service_that_refuses_or_misbehaves(service):
    cache = service.client
    assert not cache.set("500", "v") and cache.last_error == "refused" and len(service.requests()) == 2
    assert not cache.set("403", None)
    assert not cache.exists("401") and cache.last_error == "Unauthorized"
    assert cache.get("500", "x") == b"x" and cache.last_error == "Http Error getting 500: 500"
    assert cache.get("expiring") is None
    with raises("Bad answer from"):
        cache.get("rubbish", "")
    assert cache.set("count", "many")
    with pytest.raises(Exception, match="many"):
        cache.count()
    with pytest.raises(Exception, match="timed out"):
        Client(str(service.port), timeout=200).get("slow", "")


@pytest.mark.parametrize("port, error", [(None, "Cannot connect to 127.0.0.1"), ("80@example.test", "Invalid port")])
def test_without_a_service(port, error):
    cache = Client(port or str(free_port()))
    assert (cache.get("k"), cache.count(), cache.set("k", "v"), cache.set("k", None)) == (None, 0, False, False)
    assert cache.last_error.startswith(error)


def test_tls_trusts_only_the_system():
    with scripted_apart(cache_service, tls=True) as served:
        cache = Client(str(served.port), use_tls=True)
        assert not cache.set("k", "v") and "certificate" in cache.last_error


def test_the_type():
    assert z.zorvmemcache.__version__ == "2.7.0.19573"
    assert (repr(Client()), Client().token, Client().user()) == ("ZorvMemCacheClient", "", getpass.getuser())
    with raises("ZorvMemcacheClient.__init__ has not been called"):
        Client.__new__(Client).count()
