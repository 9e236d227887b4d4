#pragma once
// A serial port that plays back a script: chunks of bytes, time-outs and read errors.

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <variant>

#include "serial.hpp"

namespace kelo::test {

struct Timeout {};
struct ReadError {};
using Event = std::variant<std::string, Timeout, ReadError>;

class ScriptedPort final : public os::SerialPort {
 public:
  explicit ScriptedPort(std::deque<Event> script) : script_(std::move(script)) {}

  // A chunk larger than the buffer is handed out over several reads; an exhausted script is
  // a silent device.
  os::SerialRead read(std::span<unsigned char> buffer) override {
    ++reads_;
    if (script_.empty()) return {os::SerialRead::Status::timeout, 0};
    Event event = std::move(script_.front());
    script_.pop_front();
    if (std::holds_alternative<Timeout>(event)) return {os::SerialRead::Status::timeout, 0};
    if (std::holds_alternative<ReadError>(event)) return {os::SerialRead::Status::error, 0};
    std::string& bytes = std::get<std::string>(event);
    const std::size_t count = std::min(bytes.size(), buffer.size());
    std::memcpy(buffer.data(), bytes.data(), count);
    if (count < bytes.size()) script_.emplace_front(bytes.substr(count));
    return {os::SerialRead::Status::bytes, count};
  }

  int reads() const { return reads_; }
  std::size_t events_left() const { return script_.size(); }

 private:
  std::deque<Event> script_;
  int reads_ = 0;
};

}  // namespace kelo::test
