#include "net/udp_socket.h"

#include <thread>

#include "native/testing.h"

namespace zorv {
namespace {

using namespace std::chrono_literals;

TEST(UdpSocket, ExchangesDatagramsAndNamesTheSender) {
  TUdpSocket first({"127.0.0.1"}), second({"127.0.0.1"});
  EXPECT_FALSE(second.Receive(1ms));
  const TUdpAddress nobody = TUdpSocket({"127.0.0.1"}).LocalAddress();
  second.Send("lost", nobody);
  first.Send("ping", TUdpAddress::Resolve("localhost", second.LocalAddress().port).value());
  const TDatagram datagram = second.Receive(60s).value();
  EXPECT_EQ(datagram.bytes, "ping");
  EXPECT_EQ(datagram.sender, first.LocalAddress());
  EXPECT_THAT(ERROR_OF(TUdpSocket(first.LocalAddress())), StartsWith("Cannot bind to 127.0.0.1:"));
}

TEST(UdpSocket, AbortEndsAWait) {
  TUdpSocket socket({"127.0.0.1"});
  std::jthread receiver([&] { EXPECT_FALSE(socket.Receive(1h)); });
  socket.Abort();
}

}  // namespace
}  // namespace zorv
