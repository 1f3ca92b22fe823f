/*
 * Serves a camera's V4L2 control ioctls from a list of definitions sorted by id. Current values
 * are kept as text in a DeviceStateStore so every open of the device sees the same values. Reads
 * go through Values, which loads and parses the stored payload on each call. Set changes a value
 * inside the store's Update callback, parsing, checking and re-serializing the whole set. Parse
 * rejects a damaged or out-of-range payload as a whole and falls back to the defaults, and a
 * control with a master refuses writes while its master is off its manual value.
 */
#include "virtual/UvcControls.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace ox::virt {
namespace {

// A class's heading id is its class bits with the low bit set, as V4L2_CID_USER_CLASS and
// V4L2_CID_CAMERA_CLASS are.
uint32_t ClassOf(uint32_t id) {
  return V4L2_CTRL_ID2WHICH(id) | 1;
}

const char* ClassName(uint32_t classId) {
  switch (classId) {
    case V4L2_CID_USER_CLASS: return "User Controls";
    case V4L2_CID_CAMERA_CLASS: return "Camera Controls";
    default: return "Unknown Control Class";
  }
}

void FillClass(uint32_t classId, v4l2_queryctrl& query) {
  std::memset(&query, 0, sizeof query);
  query.id = classId;
  std::snprintf(reinterpret_cast<char*>(query.name), sizeof query.name, "%s", ClassName(classId));
  query.type = V4L2_CTRL_TYPE_CTRL_CLASS;
  // Class headings carry both access flags, as the video core reports them.
  query.flags = V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_READ_ONLY;
}

// One "0x<id> <value>" line per control, in id order, the form Parse reads back.
std::string Serialize(const std::map<uint32_t, int32_t>& values) {
  std::string payload;
  char line[32];
  for (const auto& [id, value] : values) {
    std::snprintf(line, sizeof line, "0x%08" PRIx32 " %" PRId32 "\n", id, value);
    payload += line;
  }
  return payload;
}

}  // namespace

UvcControls::UvcControls(std::vector<ControlDefinition> controls,
                         std::shared_ptr<DeviceStateStore> stateStore)
    : definitions(std::move(controls)), store(std::move(stateStore)) {
  // Sorting lets Query walk NEXT_CTRL with upper_bound.
  std::sort(definitions.begin(), definitions.end(),
            [](const ControlDefinition& a, const ControlDefinition& b) { return a.id < b.id; });
}

const ControlDefinition* UvcControls::Find(uint32_t id) const {
  for (const ControlDefinition& definition : definitions) {
    if (definition.id == id) return &definition;
  }
  return nullptr;
}

bool UvcControls::IsClassId(uint32_t id) const {
  // Only a class holding at least one defined control counts, so the id of an empty class is an
  // unknown control.
  return id == ClassOf(id) &&
         std::any_of(definitions.begin(), definitions.end(),
                     [&](const ControlDefinition& d) { return ClassOf(d.id) == id; });
}

std::map<uint32_t, int32_t> UvcControls::Parse(const std::string& payload) {
  std::map<uint32_t, int32_t> values;
  for (const ControlDefinition& definition : definitions)
    values[definition.id] = definition.defaultValue;
  std::map<uint32_t, int32_t> saved;
  std::istringstream lines(payload);
  std::string line;
  while (std::getline(lines, line)) {
    uint32_t id = 0;
    int32_t value = 0;
    char extra = 0;
    // sscanf returns 3 when anything but white space follows the value, so trailing text fails
    // like a malformed line; one bad line discards the whole file.
    if (std::sscanf(line.c_str(), "0x%" SCNx32 " %" SCNd32 " %c", &id, &value, &extra) != 2) {
      store->ReportCorrupt("unreadable control line \"" + line + "\"");
      return values;
    }
    saved[id] = value;
  }
  // A value the control could not have been set to (the board file has
  // changed since, narrowing a range or dropping a menu entry) is never
  // answered: the device starts from the board's values, as for a damaged
  // file.
  for (const auto& [id, value] : saved) {
    // Saved ids with no definition pass this check and are dropped by the merge below.
    const ControlDefinition* definition = Find(id);
    int32_t accepted = value;
    // Adjust must accept the value unchanged. On focus-absolute (0..250, step 5), a saved 12 would
    // round to 10, so it counts as damage.
    if (definition && (Adjust(*definition, accepted) != 0 || accepted != value)) {
      char reason[80];
      std::snprintf(reason, sizeof reason,
                    "control 0x%08" PRIx32 " holds %" PRId32 ", which it does not take", id, value);
      store->ReportCorrupt(reason);
      return values;
    }
  }
  for (const auto& [id, value] : saved) {
    if (values.count(id)) values[id] = value;
  }
  return values;
}

std::map<uint32_t, int32_t> UvcControls::Values() {
  return Parse(store->Load());
}

bool UvcControls::Locked(const ControlDefinition& definition,
                         const std::map<uint32_t, int32_t>& values) const {
  if (definition.masterId == 0) return false;
  const auto master = values.find(definition.masterId);
  // A master missing from values leaves the control unlocked; exposure-absolute is locked while
  // exposure-auto holds anything but V4L2_EXPOSURE_MANUAL.
  return master != values.end() && master->second != definition.masterManual;
}

int UvcControls::Adjust(const ControlDefinition& definition, int32_t& value) const {
  switch (definition.type) {
    case V4L2_CTRL_TYPE_INTEGER: {
      // The driver's arithmetic, in 32-bit unsigned numbers: round the
      // offset from the minimum to the nearest step, then clamp.
      const uint32_t step = definition.step == 0 ? 1u : static_cast<uint32_t>(definition.step);
      const uint32_t offset =
          static_cast<uint32_t>(value) - static_cast<uint32_t>(definition.minimum);
      // Example: pan-absolute, -36000..36000 step 3600, value 1000. The offset is 37000, (37000 +
      // 1800) / 3600 = 10 steps, and 36000 is added back to -36000, giving 0. On an unsigned
      // control a negative value wraps, so -5 on focus 0..250 becomes a huge number and clamps to
      // 250.
      const uint32_t rounded = (offset + step / 2) / step * step;
      value = static_cast<int32_t>(static_cast<uint32_t>(definition.minimum) + rounded);
      if (definition.isSigned) {
        value = std::clamp(value, definition.minimum, definition.maximum);
      } else {
        value = static_cast<int32_t>(std::clamp(static_cast<uint32_t>(value),
                                                static_cast<uint32_t>(definition.minimum),
                                                static_cast<uint32_t>(definition.maximum)));
      }
      return 0;
    }
    // 5 becomes 1 and -3 becomes 0; booleans never fail.
    case V4L2_CTRL_TYPE_BOOLEAN: value = std::clamp(value, 0, 1); return 0;
    case V4L2_CTRL_TYPE_MENU:
      // Menus are not rounded: outside the range is -ERANGE, and an index inside the range but not
      // offered is -EINVAL.
      if (value < definition.minimum || value > definition.maximum) return -ERANGE;
      return definition.menu.count(value) ? 0 : -EINVAL;
    default: return -EINVAL;
  }
}

int UvcControls::Query(v4l2_queryctrl& query) {
  // With NEXT_CTRL the answer is the first control or class heading after id; without it, exactly
  // id.
  const bool next = query.id & V4L2_CTRL_FLAG_NEXT_CTRL;
  const uint32_t id = query.id & V4L2_CTRL_ID_MASK;
  if (!next && IsClassId(id)) {
    FillClass(id, query);
    return 0;
  }
  const ControlDefinition* definition = nullptr;
  if (next) {
    const auto found =
        std::upper_bound(definitions.begin(), definitions.end(), id,
                         [](uint32_t v, const ControlDefinition& d) { return v < d.id; });
    if (found != definitions.end()) definition = &*found;
  } else {
    definition = Find(id);
  }
  if (!definition) return -EINVAL;
  // Walking on, the class heading comes before the first control of its class.
  const uint32_t classId = ClassOf(definition->id);
  // Example: starting from 0, the walk finds brightness, whose class id is above 0, so the User
  // Controls heading comes back. The next call passes that heading's id, which is not below the
  // class id, and gets brightness itself.
  if (next && id < classId) {
    FillClass(classId, query);
    return 0;
  }

  const std::map<uint32_t, int32_t> values = Values();
  std::memset(&query, 0, sizeof query);
  query.id = definition->id;
  query.type = definition->type;
  std::snprintf(reinterpret_cast<char*>(query.name), sizeof query.name, "%s",
                definition->name.c_str());
  query.minimum = definition->minimum;
  query.maximum = definition->maximum;
  // Only integer controls report their own step; booleans and menus report 1.
  query.step = definition->type == V4L2_CTRL_TYPE_INTEGER ? definition->step : 1;
  query.default_value = definition->defaultValue;
  if (!definition->readable) query.flags |= V4L2_CTRL_FLAG_WRITE_ONLY;
  if (!definition->writable) query.flags |= V4L2_CTRL_FLAG_READ_ONLY;
  if (Locked(*definition, values)) query.flags |= V4L2_CTRL_FLAG_INACTIVE;
  const bool isMaster =
      std::any_of(definitions.begin(), definitions.end(),
                  [&](const ControlDefinition& d) { return d.masterId == definition->id; });
  // UPDATE marks a master, since changing it can change other controls' INACTIVE flag.
  if (isMaster) query.flags |= V4L2_CTRL_FLAG_UPDATE;
  return 0;
}

int UvcControls::QueryMenu(v4l2_querymenu& menu) {
  const ControlDefinition* definition = Find(menu.id);
  if (!definition || definition->type != V4L2_CTRL_TYPE_MENU) return -EINVAL;
  // Indexes not offered, including gaps inside the range, give -EINVAL, so a caller looping from
  // minimum to maximum skips them.
  const auto entry = definition->menu.find(static_cast<int32_t>(menu.index));
  if (entry == definition->menu.end()) return -EINVAL;
  std::memset(menu.name, 0, sizeof menu.name);
  std::snprintf(reinterpret_cast<char*>(menu.name), sizeof menu.name, "%s", entry->second.c_str());
  menu.reserved = 0;
  return 0;
}

int UvcControls::Access(uint32_t id, bool write, const ControlDefinition*& definition) const {
  // Class heading ids can be neither read nor written.
  if (IsClassId(id)) return -EACCES;
  definition = Find(id);
  if (!definition) return -EINVAL;
  return (write ? definition->writable : definition->readable) ? 0 : -EACCES;
}

int UvcControls::Get(v4l2_control& control) {
  const ControlDefinition* definition = nullptr;
  if (const int error = Access(control.id, false, definition)) return error;
  control.value = Values()[definition->id];
  return 0;
}

int UvcControls::Set(v4l2_control& control) {
  const ControlDefinition* definition = nullptr;
  if (const int error = Access(control.id, true, definition)) return error;
  int result = 0;
  // The whole read-check-write runs inside Update on the payload as stored at that moment. result
  // carries the callback's error out, and the payload is replaced only when the callback returns
  // true.
  const bool saved = store->Update([&](std::string& payload) {
    std::map<uint32_t, int32_t> values = Parse(payload);
    if (Locked(*definition, values)) {
      result = -EACCES;
      return false;
    }
    int32_t value = control.value;
    result = Adjust(*definition, value);
    if (result != 0) return false;
    values[definition->id] = value;
    // The caller gets the value after rounding and clamping.
    control.value = value;
    payload = Serialize(values);
    return true;
  });
  // Update reporting false gives -EIO in place of the callback's result.
  return saved ? result : -EIO;
}

int UvcControls::QueryExtended(v4l2_query_ext_ctrl& query) {
  v4l2_queryctrl basic{};
  basic.id = query.id;
  // Query does the lookup, including the NEXT_CTRL walk and class headings, and its answer is
  // copied across field by field.
  if (const int error = Query(basic)) return error;
  std::memset(&query, 0, sizeof query);
  query.id = basic.id;
  query.type = basic.type;
  std::memcpy(query.name, basic.name, sizeof query.name);
  query.minimum = basic.minimum;
  query.maximum = basic.maximum;
  query.step = static_cast<uint32_t>(basic.step);
  query.default_value = basic.default_value;
  query.flags = basic.flags;
  // Every control here is a single 32-bit value.
  query.elem_size = sizeof(int32_t);
  query.elems = 1;
  return 0;
}

int UvcControls::GetExtended(v4l2_ext_controls& controls) {
  // The video core: the array is copied in first, then its class checked.
  if (controls.count > V4L2_CID_MAX_CTRLS) return -EINVAL;
  // A non-zero count with no array gives -EFAULT.
  if (controls.count > 0 && !controls.controls) return -EFAULT;
  // error_idx equal to count tells the caller the request failed before any control was reached;
  // it is set to 0 only on success.
  controls.error_idx = controls.count;
  controls.reserved[0] = 0;
  for (uint32_t i = 0; i < controls.count; ++i) controls.controls[i].reserved2[0] = 0;
  switch (controls.which) {
    case V4L2_CTRL_WHICH_CUR_VAL:
    case V4L2_CTRL_WHICH_DEF_VAL: break;
    case V4L2_CTRL_WHICH_REQUEST_VAL: return -EINVAL;  // uvcvideo has no requests
    default:
      // Any other which is taken as a class id, and every control must belong to that class.
      for (uint32_t i = 0; i < controls.count; ++i) {
        if (V4L2_CTRL_ID2WHICH(controls.controls[i].id) != controls.which) return -EINVAL;
      }
  }
  // The driver: every control must be readable before any is read.
  for (uint32_t i = 0; i < controls.count; ++i) {
    const ControlDefinition* definition = nullptr;
    if (const int error = Access(controls.controls[i].id, false, definition)) return error;
  }
  // Values are loaded once, after every check, so all controls in the call come from one payload.
  const std::map<uint32_t, int32_t> values = Values();
  for (uint32_t i = 0; i < controls.count; ++i) {
    v4l2_ext_control& control = controls.controls[i];
    const ControlDefinition* definition = Find(control.id);
    // WHICH_DEF_VAL answers the definitions' defaults, and the loaded values go unused.
    control.value = controls.which == V4L2_CTRL_WHICH_DEF_VAL ? definition->defaultValue
                                                              : values.at(definition->id);
  }
  controls.error_idx = 0;
  return 0;
}

}  // namespace ox::virt
