#include "circuit/validator.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "circuit/boards.h"

namespace voltwise {

namespace {

// An entry of parts, nets or endpoints that is not a record (null, a number, a text, a list) reads
// as a record with no fields: `member` finds nothing in it. So it gets the texts that name what is
// missing ("a part is missing id", "net ? needs ≥2 endpoints", "endpoint must be exactly one of
// {pin} or {part,terminal}") instead of texts of its own, and the tutor learns what to send.

// Ids match as the page's JavaScript compares them with ===: a text equals only the same text, a
// number the same number (1 and 1.0 alike), so the key carries the type. Lists and records never
// equal another value (JavaScript compares them by identity), so they get no key; neither does a
// missing id.
std::optional<std::string> idKey(const Json* id) {
  if (id == nullptr) return std::nullopt;
  switch (id->type()) {
    case Json::value_t::string:
      return 's' + id->get_ref<const std::string&>();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return 'n' + jsText(id);
    case Json::value_t::boolean:
    case Json::value_t::null:
      return 'v' + jsText(id);
    default:
      return std::nullopt;
  }
}

bool isText(const Json* value, std::string_view text) {
  return value != nullptr && value->is_string() && value->get_ref<const std::string&>() == text;
}

// Parts by id; the first part with an id is the one every lookup finds.
class PartIndex {
 public:
  // False when an earlier part already holds the id.
  bool add(const std::string& key, const Json& part) { return byId_.emplace(key, &part).second; }

  const Json* find(const Json* id) const {
    auto key = idKey(id);
    if (!key) return nullptr;
    auto it = byId_.find(*key);
    return it == byId_.end() ? nullptr : it->second;
  }

 private:
  std::unordered_map<std::string, const Json*> byId_;
};

bool isMissingId(const Json* id) {
  return id == nullptr || isText(id, "");
}

bool isKnownKind(const Json* kind) {
  return kind != nullptr && kind->is_string() && isPartKind(kind->get_ref<const std::string&>());
}

bool isBoardPin(const Json* pin) {
  return pin->is_string() && isBoardPinName(pin->get_ref<const std::string&>());
}

bool hasTerminal(const Json* kind, const Json* terminal) {
  if (kind == nullptr || !kind->is_string() || terminal == nullptr || !terminal->is_string())
    return false;
  auto terminals = terminalsOf(kind->get_ref<const std::string&>());
  return std::find(terminals.begin(), terminals.end(), terminal->get_ref<const std::string&>()) !=
         terminals.end();
}

void checkParts(const Json& parts, PartIndex& index, std::vector<std::string>& errors) {
  for (const Json& part : parts) {
    const Json* id = member(part, "id");
    if (isMissingId(id)) {
      errors.push_back("a part is missing id");
    } else if (auto key = idKey(id); key && !index.add(*key, part)) {
      errors.push_back("duplicate part id: " + jsText(id));
    }
    const Json* kind = member(part, "kind");
    if (!isKnownKind(kind))
      errors.push_back("unknown part kind: " + jsText(kind) + " (" + jsText(id) + ")");
  }
}

void checkEndpoint(const Json& endpoint, const PartIndex& index, std::vector<std::string>& errors) {
  const Json* pin = member(endpoint, "pin");
  const Json* part = member(endpoint, "part");
  if ((pin == nullptr) == (part == nullptr)) {
    errors.push_back("endpoint must be exactly one of {pin} or {part,terminal}");
    return;
  }
  if (pin != nullptr) {
    if (!isBoardPin(pin)) errors.push_back("unknown board pin: " + jsText(pin));
    return;
  }
  const Json* found = index.find(part);
  if (found == nullptr) {
    errors.push_back("endpoint refers to missing part: " + jsText(part));
    return;
  }
  // A part of a kind outside the table has no terminals at all, so it gets this error too.
  const Json* kind = member(*found, "kind");
  const Json* terminal = member(endpoint, "terminal");
  if (!hasTerminal(kind, terminal)) {
    errors.push_back("part " + jsText(part) + " (" + jsText(kind) + ") has no terminal \"" +
                     jsText(terminal) + "\"");
  }
}

void checkNets(const Json& nets, const PartIndex& index, std::vector<std::string>& errors) {
  for (const Json& net : nets) {
    const Json* endpoints = member(net, "endpoints");
    if (endpoints == nullptr || !endpoints->is_array() || endpoints->size() < 2) {
      const Json* id = member(net, "id");
      errors.push_back("net " + (id == nullptr ? std::string("?") : jsText(id)) +
                       " needs ≥2 endpoints");
      continue;
    }
    for (const Json& endpoint : *endpoints) checkEndpoint(endpoint, index, errors);
  }
}

// An LED passes when some net holds both an endpoint naming it and an endpoint naming a resistor,
// whatever the terminals. One pass over the nets collects every part id that shares a net with a
// resistor, so the check stays linear in the size of the model.
void checkLedResistors(const Json& parts, const Json& nets, const PartIndex& index,
                       std::vector<std::string>& warnings) {
  std::unordered_set<std::string> besideResistor;
  for (const Json& net : nets) {
    const Json* endpoints = member(net, "endpoints");
    if (endpoints == nullptr || !endpoints->is_array()) continue;
    bool hasResistor = std::any_of(endpoints->begin(), endpoints->end(), [&](const Json& endpoint) {
      const Json* found = index.find(member(endpoint, "part"));
      return found != nullptr && isText(member(*found, "kind"), "resistor");
    });
    if (!hasResistor) continue;
    for (const Json& endpoint : *endpoints)
      if (auto key = idKey(member(endpoint, "part"))) besideResistor.insert(std::move(*key));
  }
  for (const Json& part : parts) {
    if (!isText(member(part, "kind"), "led")) continue;
    const Json* id = member(part, "id");
    auto key = idKey(id);
    if (!key || !besideResistor.contains(*key))
      warnings.push_back("LED " + jsText(id) + " may need a series resistor");
  }
}

ValidationResult failed(const char* error) {
  return {.ok = false, .errors = {error}, .warnings = {}};
}

}  // namespace

ValidationResult validateCircuit(const Json* model) {
  const Json* version = model == nullptr ? nullptr : member(*model, "schemaVersion");
  if (version == nullptr || !version->is_number() || version->get<double>() != 1)
    return failed("bad schemaVersion");
  const Json* parts = member(*model, "parts");
  const Json* nets = member(*model, "nets");
  if (parts == nullptr || !parts->is_array() || nets == nullptr || !nets->is_array())
    return failed("parts[] and nets[] required");

  ValidationResult result;
  PartIndex index;
  checkParts(*parts, index, result.errors);
  checkNets(*nets, index, result.errors);
  checkLedResistors(*parts, *nets, index, result.warnings);
  result.ok = result.errors.empty();
  return result;
}

Json validationResultJson(const ValidationResult& result) {
  Json out = Json::object();
  out["ok"] = result.ok;
  if (!result.ok) out["errors"] = result.errors;
  out["warnings"] = result.warnings;
  return out;
}

std::string validateCircuitText(std::string_view jsonText) {
  Json model = parseJsonText(jsonText);
  ValidationResult result = validateCircuit(model.is_discarded() ? nullptr : &model);
  // The texts come from parsed JSON and are valid UTF-8; replacing keeps dump() total regardless.
  return validationResultJson(result).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace voltwise
