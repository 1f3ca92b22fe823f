/*
 * Formats the driver's control list two ways: PrintDriverControls writes text grouped under class
 * headings, one line per control with its menu items below, and WriteDriverControls writes the
 * same controls as a JSON array. Both take type names, flag names and keys from the same helpers,
 * so the two forms agree. Settings picks the fields a control's type has for the text line only,
 * while JSON writes every field for every type.
 */
#include "DriverControlList.h"

#include <cctype>
#include <cinttypes>
#include <utility>

namespace oxcam {
namespace {

// Any type outside these eight is named "compound".
const char* TypeName(OX_DRIVER_CONTROL_TYPE type) {
  switch (type) {
    case OX_DRIVER_CONTROL_INTEGER: return "int";
    case OX_DRIVER_CONTROL_BOOLEAN: return "bool";
    case OX_DRIVER_CONTROL_MENU: return "menu";
    case OX_DRIVER_CONTROL_BUTTON: return "button";
    case OX_DRIVER_CONTROL_INTEGER64: return "int64";
    case OX_DRIVER_CONTROL_STRING: return "str";
    case OX_DRIVER_CONTROL_BITMASK: return "bitmask";
    case OX_DRIVER_CONTROL_INTEGER_MENU: return "intmenu";
  }
  return "compound";
}

// Flag names appear in this table's order; a set bit missing from the table is not shown.
constexpr std::pair<uint32_t, const char*> kFlagNames[] = {
    {OX_DRIVER_CONTROL_FLAG_GRABBED, "grabbed"},
    {OX_DRIVER_CONTROL_FLAG_READ_ONLY, "read-only"},
    {OX_DRIVER_CONTROL_FLAG_UPDATE, "update"},
    {OX_DRIVER_CONTROL_FLAG_INACTIVE, "inactive"},
    {OX_DRIVER_CONTROL_FLAG_SLIDER, "slider"},
    {OX_DRIVER_CONTROL_FLAG_WRITE_ONLY, "write-only"},
    {OX_DRIVER_CONTROL_FLAG_VOLATILE, "volatile"},
    {OX_DRIVER_CONTROL_FLAG_HAS_PAYLOAD, "has-payload"},
    {OX_DRIVER_CONTROL_FLAG_EXECUTE_ON_WRITE, "execute-on-write"},
    {OX_DRIVER_CONTROL_FLAG_MODIFY_LAYOUT, "modify-layout"},
    {OX_DRIVER_CONTROL_FLAG_DYNAMIC_ARRAY, "dynamic-array"},
};

std::vector<const char*> FlagNames(uint32_t flags) {
  std::vector<const char*> names;
  for (const auto& [bit, name] : kFlagNames) {
    if (flags & bit) names.push_back(name);
  }
  return names;
}

bool IsMenu(const OxDriverControl& control) {
  return control.type == OX_DRIVER_CONTROL_MENU || control.type == OX_DRIVER_CONTROL_INTEGER_MENU;
}

// Linear search by index; nullptr when the value matches no item, and the value is then printed
// without a name.
const OxDriverMenuItem* MenuItem(const OxDriverControl& control, int64_t index) {
  for (const OxDriverMenuItem& item : control.menu) {
    if (item.index == index) return &item;
  }
  return nullptr;
}

// "min=.. max=.. step=.. default=.. value=.." as the control's type has them.
std::string Settings(const OxDriverControl& c) {
  // Text longer than this buffer is cut off by snprintf.
  char text[160] = "";
  const bool hasRange =
      c.type == OX_DRIVER_CONTROL_INTEGER || c.type == OX_DRIVER_CONTROL_INTEGER64 || IsMenu(c);
  // Bitmasks show max and default in hex, booleans only default, integers the full range, menus
  // the range without step; buttons, strings and other types leave this part empty.
  if (c.type == OX_DRIVER_CONTROL_BITMASK) {
    std::snprintf(text, sizeof text, "max=0x%08" PRIx64 " default=0x%08" PRIx64,
                  static_cast<uint64_t>(c.maximum), static_cast<uint64_t>(c.defaultValue));
  } else if (c.type == OX_DRIVER_CONTROL_BOOLEAN) {
    std::snprintf(text, sizeof text, "default=%" PRId64, c.defaultValue);
  } else if (hasRange && !IsMenu(c)) {
    std::snprintf(text, sizeof text,
                  "min=%" PRId64 " max=%" PRId64 " step=%" PRIu64 " default=%" PRId64, c.minimum,
                  c.maximum, c.step, c.defaultValue);
  } else if (hasRange) {
    std::snprintf(text, sizeof text, "min=%" PRId64 " max=%" PRId64 " default=%" PRId64, c.minimum,
                  c.maximum, c.defaultValue);
  }
  std::string settings = text;
  if (c.hasValue) {
    std::snprintf(text, sizeof text,
                  c.type == OX_DRIVER_CONTROL_BITMASK ? " value=0x%08" PRIx64 : " value=%" PRId64,
                  c.value);
    settings += text;
    // For a menu whose value matches item 3 the text gains " value=3 (NAME)".
    const OxDriverMenuItem* item = IsMenu(c) ? MenuItem(c, c.value) : nullptr;
    if (item) settings += " (" + item->name + ")";
  }
  std::string flags;
  for (const char* name : FlagNames(c.flags)) flags += std::string(flags.empty() ? "" : ",") + name;
  // A control with no range part starts with the space of " value=" or " flags="; that space is
  // dropped on return.
  if (!flags.empty()) settings += " flags=" + flags;
  // A button has nothing but its flags.
  return settings.empty() || settings[0] != ' ' ? settings : settings.substr(1);
}

void Number(JsonDocument::Writer& writer, const char* key, int64_t value) {
  writer.Key(key);
  writer.Int64(value);
}

}  // namespace

// Other characters only mark a gap, and one underscore goes in before the next letter or digit
// once the key is non-empty, so leading and trailing runs vanish: " -Gain- " gives "gain".
std::string DriverControlKey(const std::string& name) {
  std::string key;
  bool gap = false;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      if (gap && !key.empty()) key += '_';
      key += static_cast<char>(std::tolower(c));
      gap = false;
    } else {
      gap = true;
    }
  }
  return key;
}

void PrintDriverControls(const std::vector<OxDriverControl>& controls) {
  const std::string* heading = nullptr;
  for (const OxDriverControl& c : controls) {
    // A heading is printed whenever the class differs from the previous control's, so controls of
    // one class that are not adjacent get it again; an empty class is headed "Controls".
    if (!heading || *heading != c.controlClass) {
      heading = &c.controlClass;
      Print("\n%s\n\n", heading->empty() ? "Controls" : heading->c_str());
    }
    const std::string type = std::string("(") + TypeName(c.type) + ")";
    // The key is right-aligned in 31 columns and the id shown as eight hex digits, then type and
    // settings.
    Print("%31s 0x%08x %-9s: %s\n", DriverControlKey(c.name).c_str(), c.id, type.c_str(),
          Settings(c).c_str());
    for (const OxDriverMenuItem& item : c.menu) {
      Print("\t\t\t\t%" PRId64 ": %s\n", item.index, item.name.c_str());
    }
  }
}

// Unlike the text form, every control gets min, max, step, default and value whatever its type;
// value is null when the control has none.
void WriteDriverControls(JsonDocument::Writer& writer,
                         const std::vector<OxDriverControl>& controls) {
  writer.Key("driver_controls");
  writer.StartArray();
  for (const OxDriverControl& c : controls) {
    writer.StartObject();
    Field(writer, "class", c.controlClass);
    Number(writer, "id", c.id);
    Field(writer, "name", c.name);
    Field(writer, "key", DriverControlKey(c.name));
    Field(writer, "type", std::string(TypeName(c.type)));
    Number(writer, "min", c.minimum);
    Number(writer, "max", c.maximum);
    writer.Key("step");
    // step is unsigned 64-bit, so it goes through Uint64.
    writer.Uint64(c.step);
    Number(writer, "default", c.defaultValue);
    writer.Key("value");
    c.hasValue ? writer.Int64(c.value) : writer.Null();
    writer.Key("flags");
    writer.StartArray();
    for (const char* name : FlagNames(c.flags)) writer.String(name);
    writer.EndArray();
    writer.Key("menu");
    writer.StartArray();
    for (const OxDriverMenuItem& item : c.menu) {
      writer.StartObject();
      Number(writer, "index", item.index);
      Field(writer, "name", item.name);
      writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
}

}  // namespace oxcam
