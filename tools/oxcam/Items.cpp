/*
 * Turns Items into either output. Text output flattens the tree with CollectLines into label and
 * text pairs and prints them aligned. JSON output walks the same tree with WriteItems and nests an
 * object for each item that has children. JsonOutput decides which of the two Show, PrintReading
 * and ShowRegisterWord take.
 */
#include "Items.h"

#include <algorithm>
#include <utility>

#include "Text.h"

namespace oxcam {
namespace {

using Line = std::pair<std::string, std::string>;  // label, text

// An item with text becomes a line. An item without text contributes only its children, so
// JSON-only items (no text, no children) print nothing.
void CollectLines(const Items& items, const std::string& prefix, std::vector<Line>& lines) {
  for (const Item& item : items) {
    const std::string label = prefix + item.label;
    if (item.text) {
      lines.emplace_back(label, *item.text);
    } else {
      // A non-empty label becomes a heading for the children, so "Sensor" then "Width" gives
      // "Sensor: Width". An empty label (JsonObject) passes the prefix on unchanged.
      CollectLines(item.children, item.label.empty() ? prefix : label + ": ", lines);
    }
  }
}

}  // namespace

Item TextItem(std::string label, std::string key, const std::string& text) {
  return Item{std::move(label), std::move(key), text, text, {}};
}

Item JsonItem(std::string key, Value value) {
  return Item{"", std::move(key), std::nullopt, std::move(value), {}};
}

Item JsonObject(std::string key, Items children) {
  return Item{"", std::move(key), std::nullopt, nullptr, std::move(children)};
}

Item UnreadItem(std::string label, std::string key) {
  return Item{std::move(label), std::move(key), "(could not be read)", nullptr, {}};
}

void PrintReading(const std::string& path, const std::string& property, const Value& value,
                  const std::string& text, const char* suffix, const Value& automatic) {
  if (!JsonOutput()) {
    Print("%s = %s%s\n", property.c_str(), text.c_str(), suffix);
    return;
  }
  JsonDocument json;
  WriteItems(*json, {JsonItem("path", path), JsonItem("property", property),
                     JsonItem("value", value), JsonItem("auto", automatic)});
}

void Show(const Items& items) {
  if (JsonOutput()) {
    JsonDocument json;
    WriteItems(*json, items);
  } else {
    PrintItems(items);
  }
}

void PrintItems(const Items& items) {
  std::vector<Line> lines;
  CollectLines(items, "", lines);
  size_t width = 0;
  // The width is one more than the longest label, to leave room for its colon. Labels of 5 and 13
  // characters give 14, so every text starts in the same column.
  for (const auto& line : lines) width = std::max(width, line.first.size() + 1);
  for (const auto& [label, text] : lines) {
    Print("%-*s %s\n", static_cast<int>(width), (label + ":").c_str(), text.c_str());
  }
}

void WriteValue(JsonDocument::Writer& writer, const Value& value) {
  std::visit(
      [&writer](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          writer.Null();
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.Bool(v);
        } else if constexpr (std::is_same_v<T, long>) {
          writer.Int64(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.Double(v);
        } else {
          writer.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
        }
      },
      value);
}

void WriteItems(JsonDocument::Writer& writer, const Items& items) {
  for (const Item& item : items) {
    writer.Key(item.key.c_str());
    // Children win over value: an item with children is written as an object. An item without
    // children writes its value, so a JsonObject given no children comes out as null.
    if (item.children.empty()) {
      WriteValue(writer, item.value);
    } else {
      writer.StartObject();
      WriteItems(writer, item.children);
      writer.EndObject();
    }
  }
}

void ShowRegisterWord(Items where, uint16_t reg, uint16_t value) {
  if (JsonOutput()) {
    where.push_back(JsonItem("register", long{reg}));
    where.push_back(JsonItem("value", long{value}));
    Show(where);
  } else {
    // Text mode drops `where` and shows only the register and its value.
    Print("%s = %s\n", Hex(reg, 4).c_str(), Hex(value, 4).c_str());
  }
}

}  // namespace oxcam
