// The channel between threads: order, closing from either side, time-outs
// and several producers.
#include "base/channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::base {
namespace {

using namespace std::chrono_literals;

// Both messages are queued before the only sender is dropped, so queued messages are still
// delivered after the disconnect, and in order.
TEST(Channel, DeliversInOrderAndDrainsQueuedMessagesAfterTheLastSenderLeft) {
  auto [sender, receiver] = channel<std::string>();
  EXPECT_TRUE(sender.send("a"));
  EXPECT_TRUE(sender.send("b"));
  { auto gone = std::move(sender); }
  auto first = receiver.recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first.value(), "a");
  // `recv_for` returns an already queued message without waiting out the 10ms.
  auto second = receiver.recv_for(10ms);
  ASSERT_TRUE(second);
  EXPECT_EQ(second.value(), "b");
  // Once the queue is empty and no sender is left, both `recv` and the timed `recv_for` report
  // Disconnected instead of blocking or timing out.
  auto closed = receiver.recv();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error(), RecvError::Disconnected);
  auto closed_for = receiver.recv_for(10ms);
  ASSERT_FALSE(closed_for);
  EXPECT_EQ(closed_for.error(), RecvError::Disconnected);
}

TEST(Channel, StaysOpenWhileAnyCopyOfTheSenderLives) {
  auto [sender, receiver] = channel<int>();
  // The copy shares the channel, so destroying the original sender does not close it.
  auto copy = sender;
  { auto gone = std::move(sender); }
  // An open but empty channel reports Timeout for the timed wait, and also for `try_recv`, which
  // does not wait.
  auto waited = receiver.recv_for(1ms);
  ASSERT_FALSE(waited);
  EXPECT_EQ(waited.error(), RecvError::Timeout);
  auto polled = receiver.try_recv();
  ASSERT_FALSE(polled);
  EXPECT_EQ(polled.error(), RecvError::Timeout);
  copy.send(7);
  auto got = receiver.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got.value(), 7);
}

TEST(Channel, SendFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = channel<int>();
  EXPECT_TRUE(sender.send(1));
  { auto gone = std::move(receiver); }
  // With the receiver gone, sending fails even though message 1 was never received.
  EXPECT_FALSE(sender.send(2));
}

TEST(Channel, AQueuedMessageMayHoldASenderOfItsOwnChannel) {
  // Dropping the undelivered message destroys that sender, which takes the
  // channel's lock: the receiver must not hold it then.
  struct Holder {
    std::shared_ptr<Sender<Holder>> own;
  };
  auto [sender, receiver] = channel<Holder>();
  // The queued message will hold a sender of its own channel, so destroying the receiver destroys
  // that sender while the queue is being dropped.
  auto own = std::make_shared<Sender<Holder>>(sender);
  EXPECT_TRUE(sender.send(Holder{std::move(own)}));
  { auto gone = std::move(receiver); }
  // Reaching this line without deadlock shows the lock was released before the queued message was
  // dropped.
  EXPECT_FALSE(sender.send(Holder{}));
}

TEST(Channel, MovingAReceiverOverAnotherClosesTheOverwrittenChannel) {
  auto [first_sender, first_receiver] = channel<int>();
  auto [second_sender, second_receiver] = channel<int>();
  // Move-assignment destroys the first channel's receiving end, so its sender sees a closed
  // channel while the second channel keeps working through `first_receiver`.
  first_receiver = std::move(second_receiver);
  EXPECT_FALSE(first_sender.send(1));
  EXPECT_TRUE(second_sender.send(2));
  EXPECT_EQ(first_receiver.recv().value(), 2);
}

TEST(Channel, BlockingReceiveWakesForAnotherThread) {
  auto [sender, receiver] = channel<int>();
  // The only sender lives in the lambda, so the channel closes once the thread's closure is
  // destroyed; `recv` blocks about 20ms until the send.
  std::thread producer([s = std::move(sender)] {
    std::this_thread::sleep_for(20ms);
    s.send(42);
  });
  auto got = receiver.recv();
  producer.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(got.value(), 42);
  // Checked after `join`, when the moved sender is surely gone, so Disconnected is deterministic.
  EXPECT_EQ(receiver.recv().error(), RecvError::Disconnected);
}

TEST(Channel, ManyProducersLoseNothingAndCloseWhenAllAreDone) {
  constexpr int kThreads = 4;
  constexpr int kEach = 1000;
  auto [sender, receiver] = channel<int>();
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread holds its own copy of the sender; the channel closes only after all four copies
    // and the original are gone.
    producers.emplace_back([s = sender, t] {
      for (int i = 0; i < kEach; ++i) s.send(t * kEach + i);
    });
  }
  { auto gone = std::move(sender); }
  std::vector<int> last_seen(kThreads, -1);
  int count = 0;
  // The loop ends when `recv` reports Disconnected, which can only happen after every producer has
  // finished.
  while (auto got = receiver.recv()) {
    // Values encode the producer, e.g. thread 2's 17th send is 2*1000+17 = 2017, and 2017/1000
    // gives back 2.
    int thread = got.value() / kEach;
    // Each producer's messages arrive in the order it sent them.
    EXPECT_GT(got.value(), last_seen[thread]);
    last_seen[thread] = got.value();
    ++count;
  }
  for (auto& p : producers) p.join();
  // Four threads times 1000 sends: exactly 4000 messages, none lost.
  EXPECT_EQ(count, kThreads * kEach);
}

}  // namespace
}  // namespace vantrel::base
