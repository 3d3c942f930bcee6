/*
 * Drives a kelpa-invoke child through ChildProcess, with one JSON document per line in each
 * direction. send and send_line append a newline and write the line. next cuts the child's output
 * at newlines and keeps any partial line in buffer_ until more arrives. finish closes the input
 * first, then drains the output to its end and waits for the exit code. invoke_all and
 * invoke_answered differ only in when they close the input.
 */
#include "support/invoke_process.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

namespace kelpa::testing {

InvokeProcess::InvokeProcess(const EnvChanges& env, const std::string& program) : child_(program, env) {}

void InvokeProcess::send(const Json& request) { send_line(request.dump()); }

void InvokeProcess::send_line(std::string_view line) {
  if (!child_.write_all(std::string(line) + "\n")) throw std::runtime_error("write to kelpa-invoke failed");
}

void InvokeProcess::close_input() { child_.close_input(); }

std::optional<Json> InvokeProcess::next() {
  for (;;) {
    size_t newline = buffer_.find('\n');
    if (newline != std::string::npos) {
      std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      // An output line that is not JSON makes parse throw.
      return Json::parse(line);
    }
    char chunk[65536];
    size_t n = child_.read_some(chunk, sizeof chunk);
    // Zero bytes means end of output; bytes after the last newline are never returned.
    if (n == 0) return std::nullopt;
    buffer_.append(chunk, n);
  }
}

int InvokeProcess::finish(std::vector<Json>& lines) {
  close_input();
  while (auto line = next()) lines.push_back(*line);
  return child_.wait();
}

std::vector<Json> invoke_all(const std::vector<Json>& requests, const EnvChanges& env, const std::string& program) {
  InvokeProcess process(env, program);
  for (const auto& r : requests) process.send(r);
  std::vector<Json> lines;
  if (process.finish(lines) != 0) throw std::runtime_error("kelpa-invoke exited with an error");
  return lines;
}

std::vector<Json> invoke_answered(const std::vector<Json>& requests, const EnvChanges& env) {
  InvokeProcess process(env);
  for (const auto& r : requests) process.send(r);
  std::vector<Json> lines;
  auto all_answered = [&] {
    for (const auto& r : requests) {
      // Every request needs an integer "id", or get<int> throws.
      if (!answer(lines, r["id"].get<int>())) return false;
    }
    return true;
  };
  while (!all_answered()) {
    auto line = process.next();
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  if (process.finish(lines) != 0) throw std::runtime_error("kelpa-invoke exited with an error");
  return lines;
}

const Json* answer(const std::vector<Json>& lines, int id) {
  for (const auto& l : lines) {
    // Lines without an id are skipped, and the first matching line wins.
    if (l.contains("id") && l["id"] == id) return &l;
  }
  return nullptr;
}

}  // namespace kelpa::testing
