/*
 * Reads and writes weight files, which are one flat JSON object mapping each name in kWeightFields
 * to an integer. ReadWeightsFile loads the text under a size cap and parses it with a callback
 * that notes any top-level name given twice. It then checks each key against the table and its
 * range, and checks that no table name is absent, writing `weights` only once every check has
 * passed. WeightsJson writes the table back in its order, and WeightsDigest hashes that text, so a
 * set's digest follows from its values alone, not from how its file was laid out.
 */
#include "ai/weights_file.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>

#include "base/digest.h"

namespace zorvel {
namespace {

using Json = nlohmann::ordered_json;

// A weight file holds some forty short lines; anything far larger is not one.
constexpr std::size_t kMaxWeightsFileSize = 64 * 1024;

// Keys are shown as JSON strings, so quotes or control characters in a bad key come out escaped in
// the message.
std::string Quoted(const std::string& key) {
  return Json(key).dump();
}

bool InRange(const Json& value, const WeightField& field) {
  // Reading non-negative integers as uint64 first keeps a value above the int64 maximum from
  // wrapping to a negative number that could pass the Min check.
  if (value.is_number_unsigned()) {  // any integer from 0 up, also beyond what a signed one holds
    const std::uint64_t v = value.get<std::uint64_t>();
    return v <= static_cast<std::uint64_t>(field.Max) && static_cast<std::int64_t>(v) >= field.Min;
  }
  // Floats (even 3.0), strings, booleans, null, arrays and objects are all refused here.
  if (!value.is_number_integer()) return false;
  const std::int64_t v = value.get<std::int64_t>();
  return v >= field.Min && v <= field.Max;
}

// The value as the message shows it: short values as written, others by their kind.
std::string Shown(const Json& value) {
  // Long strings, arrays and objects are named by type instead, e.g. "a JSON array", so the error
  // stays one short line.
  if (value.is_primitive()) {
    const std::string text = value.dump();
    if (text.size() <= 40) return text;
  }
  return std::string("a JSON ") + value.type_name();
}

}  // namespace

bool ReadWeightsFile(const std::string& path, EvaluationWeights& weights, FileId* id, std::string& error) {
  std::string text;
  // Asking for one byte past the cap is what lets the size check below tell an oversized file from
  // one of exactly 64 KiB.
  if (!ReadInputFile(path, kMaxWeightsFileSize + 1, text, id, error)) return false;
  if (text.size() > kMaxWeightsFileSize) {
    error = path + ": larger than a weight file can be (64 KiB)";
    return false;
  }
  // A name given twice would otherwise silently take its last value.
  std::set<std::string> seen;
  std::string twice;
  // Runs for each parse event; depth 1 keys are the object's own names. Only the first repeated
  // name is kept, and returning true keeps every value, so the duplicate is reported after parsing
  // succeeds.
  const auto noteKeys = [&](int depth, Json::parse_event_t event, Json& parsed) {
    if (depth == 1 && event == Json::parse_event_t::key && !seen.insert(parsed.get<std::string>()).second &&
        twice.empty()) {
      twice = parsed.get<std::string>();
    }
    return true;
  };
  Json json;
  try {
    json = Json::parse(text, noteKeys);
  } catch (const Json::parse_error& e) {
    error = path + ": not JSON (at byte " + std::to_string(e.byte) + ")";
    return false;
  } catch (const Json::exception&) {  // a number beyond what a double holds
    error = path + ": not JSON that can be read: a number is too large";
    return false;
  }
  if (!json.is_object()) {
    error = path + ": not a weight file: a JSON object of weights by name is expected";
    return false;
  }
  // Checked after the object check, so a file that is not an object is reported as such even if it
  // repeats a name.
  if (!twice.empty()) {
    error = path + ": " + Quoted(twice) + " is given more than once";
    return false;
  }
  // Filled in a local copy, so a file that fails any check leaves the caller's weights unchanged.
  EvaluationWeights read{};
  for (const auto& [key, value] : json.items()) {
    const WeightField* field = nullptr;
    for (const WeightField& f : kWeightFields) {
      if (key == f.Name) field = &f;
    }
    if (field == nullptr) {
      error = path + ": unknown weight " + Quoted(key);
      return false;
    }
    if (!InRange(value, *field)) {
      error = path + ": " + Quoted(key) + " must be an integer from " + std::to_string(field->Min) + " to " +
              std::to_string(field->Max) + ", not " + Shown(value);
      return false;
    }
    read.*field->Member = value.get<std::int32_t>();
  }
  // Every key present is already known to be in the table, so this only finds names the file
  // lacks; together the two loops require each name exactly once.
  for (const WeightField& field : kWeightFields) {
    if (!json.contains(field.Name)) {
      error = path + ": " + Quoted(field.Name) + " is missing";
      return false;
    }
  }
  weights = read;
  return true;
}

std::string WeightsJson(const EvaluationWeights& weights) {
  Json json = Json::object();
  for (const WeightField& field : kWeightFields) json[field.Name] = weights.*field.Member;
  // An indent of 2 puts one name per line; the trailing newline ends the file's last line.
  return json.dump(2) + "\n";
}

std::string WeightsDigest(const EvaluationWeights& weights) {
  return TextDigest(WeightsJson(weights));
}

}  // namespace zorvel
