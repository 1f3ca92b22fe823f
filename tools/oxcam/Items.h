// What a command read, said once for both outputs: each item has a label and
// a text for people, and a snake_case key and a typed value for --json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Output.h"

namespace oxcam {

using Value = std::variant<std::nullptr_t, bool, long, double, std::string>;

struct Item {
  std::string label;
  std::string key;
  // The text shown after the label; none to show the children instead
  // (their labels after this one's), or nothing when there are none.
  std::optional<std::string> text;
  // The JSON value; an item with children is the object of its children.
  Value value;
  std::vector<Item> children;
};
using Items = std::vector<Item>;

// An item read as it is shown: the same text for both outputs.
Item TextItem(std::string label, std::string key, const std::string& text);
// An item that only JSON shows.
Item JsonItem(std::string key, Value value);
// An object in JSON; text shows its children, without a heading.
Item JsonObject(std::string key, Items children);
// An item that could not be read: shown as such, null in JSON.
Item UnreadItem(std::string label, std::string key);

// One property as get shows it: "name = text<suffix>", or in JSON its
// path, property, value and auto (null for properties without one).
void PrintReading(const std::string& path, const std::string& property, const Value& value,
                  const std::string& text, const char* suffix, const Value& automatic);

// A 16-bit register as read: "0xREG = 0xVALUE", or in JSON `where` (the
// camera's path and what names the device) then register and value.
void ShowRegisterWord(Items where, uint16_t reg, uint16_t value);

// The items as JSON with --json, as text otherwise.
void Show(const Items& items);
// "Label: text" lines, the texts aligned.
void PrintItems(const Items& items);
// "key": value pairs into the object the writer is in.
void WriteItems(JsonDocument::Writer& writer, const Items& items);
void WriteValue(JsonDocument::Writer& writer, const Value& value);

}  // namespace oxcam
