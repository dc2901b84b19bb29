#include "LayoutCore/ExceptionRow.h"

#include <limits>

#include <nlohmann/json.hpp>

namespace morvelt::layout {
namespace {

using json = nlohmann::json;

[[noreturn]] void wrongType(const json& j, const char* what) { throw json::type_error::create(302, what, &j); }

const json* optionalMember(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

std::uint64_t unsignedValue(const json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
  wrongType(v, "expected an unsigned 64-bit integer");
}

std::int64_t signedValue(const json& v) {
  if (v.is_number_integer()) {
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw json::out_of_range::create(406, "integer out of range", &v);
    }
    return v.get<std::int64_t>();
  }
  wrongType(v, "expected an integer");
}

std::string stringValue(const json& v) {
  if (!v.is_string()) wrongType(v, "expected a string");
  return v.get<std::string>();
}

std::vector<std::uint8_t> byteArray(const json& v) {
  if (!v.is_array()) wrongType(v, "expected an array of bytes");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(v.size());
  for (const json& b : v) {
    const std::int64_t n = signedValue(b);
    if (n < 0 || n > 255) throw json::out_of_range::create(406, "byte out of range", &b);
    bytes.push_back(static_cast<std::uint8_t>(n));
  }
  return bytes;
}

}  // namespace

ExceptionRow ExceptionRow::hardSkip(const ExceptionKey& key, std::string scope, std::optional<std::string> sampleText,
                                    std::int64_t at) {
  ExceptionRow row;
  row.id = Uuid::random();
  row.scope = std::move(scope);
  row.keySeq = key.keySeq;
  row.keySeqHash = key.keySeqHash();
  row.stringHash = key.stringHash();
  row.kind = Kind::hardSkip;
  row.sampleText = std::move(sampleText);
  row.createdAt = at;
  row.updatedAt = at;
  return row;
}

ExceptionRow ExceptionRow::makeBias(const ExceptionKey& key, std::string scope, double value, std::int64_t undoCount,
                                    std::int64_t at) {
  ExceptionRow row;
  row.id = Uuid::random();
  row.scope = std::move(scope);
  row.keySeqHash = key.keySeqHash();
  row.stringHash = key.stringHash();
  row.kind = Kind::bias;
  row.bias = value;
  row.undoCount = undoCount;
  row.createdAt = at;
  row.updatedAt = at;
  return row;
}

bool ExceptionRow::matches(const ExceptionKey& key) const noexcept {
  return matches(key, key.keySeqHash(), key.stringHash());
}

bool ExceptionRow::matches(const ExceptionKey& key, std::optional<std::uint64_t> keySeqHashOfKey,
                           std::uint64_t stringHashOfKey) const noexcept {
  if (keySeqHash && key.keySeq && keySeqHashOfKey == keySeqHash) {
    if (kind == Kind::bias || !keySeq) return true;
    return *keySeq == *key.keySeq;
  }
  if (stringHash == stringHashOfKey) {
    if (kind == Kind::bias) return true;
    return !(keySeq && key.keySeq && *keySeq != *key.keySeq);
  }
  return false;
}

void to_json(json& j, const ExceptionRow& row) {
  j = json::object();
  j["id"] = row.id.uppercased();
  j["scope"] = row.scope;
  if (row.keySeq) j["keySeq"] = *row.keySeq;
  if (row.keySeqHash) j["keySeqHash"] = *row.keySeqHash;
  j["stringHash"] = row.stringHash;
  j["kind"] = static_cast<int>(row.kind);
  j["bias"] = row.bias;
  j["undoCount"] = row.undoCount;
  if (row.sampleText) j["sampleText"] = *row.sampleText;
  j["createdAt"] = row.createdAt;
  j["updatedAt"] = row.updatedAt;
  if (row.windowStart) j["windowStart"] = *row.windowStart;
  if (row.offeredInWindow) j["offeredInWindow"] = *row.offeredInWindow;
}

void from_json(const json& j, ExceptionRow& row) {
  if (!j.is_object()) wrongType(j, "expected an object");
  ExceptionRow read;
  const auto id = Uuid::parse(stringValue(j.at("id")));
  if (!id) throw json::other_error::create(501, "id is not a UUID", &j);
  read.id = *id;
  read.scope = stringValue(j.at("scope"));
  if (const json* v = optionalMember(j, "keySeq")) read.keySeq = byteArray(*v);
  if (const json* v = optionalMember(j, "keySeqHash")) read.keySeqHash = unsignedValue(*v);
  read.stringHash = unsignedValue(j.at("stringHash"));
  const std::int64_t kind = signedValue(j.at("kind"));
  if (kind != 0 && kind != 1) throw json::other_error::create(501, "unknown exception kind", &j);
  read.kind = static_cast<ExceptionRow::Kind>(kind);
  const json& bias = j.at("bias");
  if (!bias.is_number()) wrongType(bias, "expected a number");
  read.bias = bias.get<double>();
  read.undoCount = signedValue(j.at("undoCount"));
  if (const json* v = optionalMember(j, "sampleText")) read.sampleText = stringValue(*v);
  read.createdAt = signedValue(j.at("createdAt"));
  read.updatedAt = signedValue(j.at("updatedAt"));
  if (const json* v = optionalMember(j, "windowStart")) read.windowStart = signedValue(*v);
  if (const json* v = optionalMember(j, "offeredInWindow")) {
    if (!v->is_boolean()) wrongType(*v, "expected true or false");
    read.offeredInWindow = v->get<bool>();
  }
  row = std::move(read);
}

}  // namespace morvelt::layout
