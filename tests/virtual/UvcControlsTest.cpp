// Controls of the simulated UVC cameras follow uvcvideo's rules.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <string>
#include <vector>

#include "virtual/Board.h"

namespace ox::virt {
namespace {

// A camera with controls that exercise every rule.
const char* const kBoard = R"(
uvc-cameras:
  - card: Control Camera
    controls:
      brightness: {minimum: -64, maximum: 64, step: 1, default: 0}
      contrast: {minimum: 0, maximum: 100, step: 10, default: 50}
      saturation: {minimum: 0, maximum: 128, default: 64}
      white-balance-automatic: {default: 1}
      white-balance-temperature: {}
      exposure-auto: {menu: [1, 3], default: 3}
      exposure-absolute: {}
      gain: {access: read-only}
      sharpness: {access: write-only}
)";

class UvcControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    board = LoadBoardText(kBoard, error, BoardOptions{});
    ASSERT_TRUE(board) << error;
    fd = board->Open("/dev/video0", O_RDWR);
    ASSERT_GE(fd, 0);
  }

  // 0 or the errno; `value` is the value the driver handed back.
  int Set(uint32_t id, int32_t& value) {
    v4l2_control control{id, value};
    // errno is cleared first so that a failing ioctl cannot be mixed up with a code left over from
    // an earlier case. The control's value is copied back even when the call fails, so callers
    // check the result before trusting it.
    errno = 0;
    const int result = board->Ioctl(fd, VIDIOC_S_CTRL, &control);
    value = control.value;
    return result == 0 ? 0 : errno;
  }

  // Reads through VIDIOC_G_CTRL with the same errno convention as Set. `value` is overwritten even
  // on failure, so the tests compare it only after a 0 result.
  int Get(uint32_t id, int32_t& value) {
    v4l2_control control{id, 0};
    errno = 0;
    const int result = board->Ioctl(fd, VIDIOC_G_CTRL, &control);
    value = control.value;
    return result == 0 ? 0 : errno;
  }

  // The driver fills the whole structure in place, including `id`. That is what lets the NEXT_CTRL
  // walks below resume from the last control found.
  int Query(v4l2_queryctrl& query) {
    errno = 0;
    return board->Ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0 ? 0 : errno;
  }

  // Google Test builds a fresh fixture for every test, and SetUp loads a new board each time, so
  // control values written by one test never reach another.
  std::unique_ptr<VirtualPlatform> board;
  // Stays -1 until SetUp opens /dev/video0 read-write.
  int fd = -1;
};

// One row of the set table. Rows run in order against the same device, so `stored` may depend on
// what earlier rows left behind.
struct SetCase {
  const char* what;
  uint32_t id;
  int32_t value;
  int error;       // errno of VIDIOC_S_CTRL
  int32_t stored;  // what VIDIOC_G_CTRL reads afterwards
};

TEST_F(UvcControlsTest, SetClampsRoundsAndRefusesAsTheDriverDoes) {
  // Contrast has step 10, so 34 becomes 30 and 35 becomes 40. Contrast's range starts at 0, so -15
  // is compared as an unsigned number and clamps to the maximum 100. Exposure-auto offers only
  // entries 1 and 3, manual and aperture priority. So 0 and 2, inside its 0..3 range, give EINVAL,
  // while 4 and -1, outside it, give ERANGE. Every refused menu row expects manual mode because
  // the "menu entry offered" row stored it first.
  const SetCase cases[] = {
      {"in range", V4L2_CID_BRIGHTNESS, 12, 0, 12},
      {"signed, below minimum", V4L2_CID_BRIGHTNESS, -100, 0, -64},
      {"signed, above maximum", V4L2_CID_BRIGHTNESS, 1000, 0, 64},
      {"rounded down to the step", V4L2_CID_CONTRAST, 34, 0, 30},
      {"rounded up to the step", V4L2_CID_CONTRAST, 35, 0, 40},
      {"unsigned clamp takes a negative value as huge", V4L2_CID_CONTRAST, -15, 0, 100},
      {"unsigned, above maximum", V4L2_CID_SATURATION, 500, 0, 128},
      {"boolean clamps to 1", V4L2_CID_AUTO_WHITE_BALANCE, 7, 0, 1},
      {"boolean clamps to 0", V4L2_CID_AUTO_WHITE_BALANCE, -3, 0, 0},
      {"menu entry offered", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, 0, V4L2_EXPOSURE_MANUAL},
      {"menu entry not offered", V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO, EINVAL,
       V4L2_EXPOSURE_MANUAL},
      {"menu shutter priority not offered", V4L2_CID_EXPOSURE_AUTO, 2, EINVAL,
       V4L2_EXPOSURE_MANUAL},
      {"menu above its range", V4L2_CID_EXPOSURE_AUTO, 4, ERANGE, V4L2_EXPOSURE_MANUAL},
      {"menu below its range", V4L2_CID_EXPOSURE_AUTO, -1, ERANGE, V4L2_EXPOSURE_MANUAL},
      {"read-only control", V4L2_CID_GAIN, 5, EACCES, 0},
      {"unknown control", V4L2_CID_HUE, 0, EINVAL, 0},
      {"control class", V4L2_CID_USER_CLASS, 0, EACCES, 0},
  };
  // Get is compared only when it succeeds. For the unknown id and the class id it fails, and the
  // next test checks those codes. For read-only gain it reads 0, which the refused write must not
  // change.
  for (const SetCase& c : cases) {
    int32_t value = c.value;
    EXPECT_EQ(Set(c.id, value), c.error) << c.what;
    // The value handed back is meaningful only when the write was accepted.
    if (c.error == 0) {
      EXPECT_EQ(value, c.stored) << c.what << ": value handed back";
    }
    int32_t stored = 0;
    if (Get(c.id, stored) == 0) {
      EXPECT_EQ(stored, c.stored) << c.what;
    }
  }
}

// Reading a write-only control gives EACCES, as does reading a class id, while an unknown id gives
// EINVAL. The last write shows that sharpness still accepts writes.
TEST_F(UvcControlsTest, GetRefusesWriteOnlyUnknownAndClassIds) {
  int32_t value = 0;
  EXPECT_EQ(Get(V4L2_CID_SHARPNESS, value), EACCES);
  EXPECT_EQ(Get(V4L2_CID_HUE, value), EINVAL);
  EXPECT_EQ(Get(V4L2_CID_CAMERA_CLASS, value), EACCES);
  int32_t sharp = 2;
  EXPECT_EQ(Set(V4L2_CID_SHARPNESS, sharp), 0);
}

// Both automatic modes start switched on by the board: exposure-auto defaults to 3, aperture
// priority, and white-balance-automatic defaults to 1. So the controls they govern are inactive
// and refuse writes with EACCES until the mode is set to manual.
TEST_F(UvcControlsTest, AControlGovernedByAnAutomaticModeIsLockedUntilManual) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_EXPOSURE_ABSOLUTE;
  ASSERT_EQ(Query(query), 0);
  EXPECT_TRUE(query.flags & V4L2_CTRL_FLAG_INACTIVE);
  int32_t exposure = 300;
  EXPECT_EQ(Set(V4L2_CID_EXPOSURE_ABSOLUTE, exposure), EACCES);

  int32_t manual = V4L2_EXPOSURE_MANUAL;
  // Switching the menu to manual is what clears the inactive flag and unlocks the exposure time.
  ASSERT_EQ(Set(V4L2_CID_EXPOSURE_AUTO, manual), 0);
  EXPECT_EQ(Set(V4L2_CID_EXPOSURE_ABSOLUTE, exposure), 0);
  query.id = V4L2_CID_EXPOSURE_ABSOLUTE;
  ASSERT_EQ(Query(query), 0);
  EXPECT_FALSE(query.flags & V4L2_CTRL_FLAG_INACTIVE);

  int32_t temperature = 5000;
  EXPECT_EQ(Set(V4L2_CID_WHITE_BALANCE_TEMPERATURE, temperature), EACCES);
  int32_t automatic = 0;
  ASSERT_EQ(Set(V4L2_CID_AUTO_WHITE_BALANCE, automatic), 0);
  EXPECT_EQ(Set(V4L2_CID_WHITE_BALANCE_TEMPERATURE, temperature), 0);
  int32_t stored = 0;
  ASSERT_EQ(Get(V4L2_CID_WHITE_BALANCE_TEMPERATURE, stored), 0);
  EXPECT_EQ(stored, 5000);
}

// V4L2 puts a control's class in the high bits of its id, so user controls come before camera
// controls, each class preceded by its class entry. Gain comes before white balance temperature
// because its id is smaller, although the board lists it later.
TEST_F(UvcControlsTest, NextControlWalksClassesAndControlsInIdOrder) {
  std::vector<std::string> names;
  v4l2_queryctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (Query(query) == 0) {
    names.push_back(reinterpret_cast<char*>(query.name));
    // The driver returns the found control's id without the flag, so the flag is set again to ask
    // for the next control rather than the same one.
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  // The walk ends with EINVAL once no control has a larger id.
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(names, (std::vector<std::string>{
                       "User Controls", "Brightness", "Contrast", "Saturation",
                       "White Balance, Automatic", "Gain", "White Balance Temperature", "Sharpness",
                       "Camera Controls", "Auto Exposure", "Exposure Time, Absolute"}));
}

TEST_F(UvcControlsTest, QueryReportsRangesFlagsAndMenus) {
  v4l2_queryctrl query{};
  query.id = V4L2_CID_CONTRAST;
  ASSERT_EQ(Query(query), 0);
  EXPECT_EQ(query.type, static_cast<uint32_t>(V4L2_CTRL_TYPE_INTEGER));
  EXPECT_EQ(query.minimum, 0);
  EXPECT_EQ(query.maximum, 100);
  EXPECT_EQ(query.step, 10);
  EXPECT_EQ(query.default_value, 50);

  // The menu reports a range of 0 to 3 although only entries 1 and 3 are offered. The UPDATE flag
  // marks exposure-auto as a control whose change alters other controls' flags.
  query.id = V4L2_CID_EXPOSURE_AUTO;
  ASSERT_EQ(Query(query), 0);
  EXPECT_EQ(query.type, static_cast<uint32_t>(V4L2_CTRL_TYPE_MENU));
  EXPECT_EQ(query.minimum, 0);
  EXPECT_EQ(query.maximum, 3);
  EXPECT_EQ(query.default_value, V4L2_EXPOSURE_APERTURE_PRIORITY);
  EXPECT_TRUE(query.flags & V4L2_CTRL_FLAG_UPDATE);

  query.id = V4L2_CID_GAIN;
  ASSERT_EQ(Query(query), 0);
  EXPECT_TRUE(query.flags & V4L2_CTRL_FLAG_READ_ONLY);
  query.id = V4L2_CID_SHARPNESS;
  ASSERT_EQ(Query(query), 0);
  EXPECT_TRUE(query.flags & V4L2_CTRL_FLAG_WRITE_ONLY);
  query.id = V4L2_CID_HUE;
  EXPECT_EQ(Query(query), EINVAL);

  std::vector<std::string> entries;
  // Indices 0, 2 and 4 fail with EINVAL: 0 and 2 are inside the range but not offered, and 4 is
  // past the maximum.
  for (uint32_t index = 0; index <= 4; ++index) {
    v4l2_querymenu menu{};
    menu.id = V4L2_CID_EXPOSURE_AUTO;
    menu.index = index;
    if (board->Ioctl(fd, VIDIOC_QUERYMENU, &menu) == 0)
      entries.push_back(reinterpret_cast<char*>(menu.name));
    else
      EXPECT_EQ(errno, EINVAL);
  }
  EXPECT_EQ(entries, (std::vector<std::string>{"Manual Mode", "Aperture Priority Mode"}));
}

// The extended walk also passes NEXT_COMPOUND, and must list the same names in the same order as
// the basic walk. Every non-class control here is a single 4-byte element with no dimensions.
TEST_F(UvcControlsTest, ExtendedQueryWalksTheSameControlsWithOneElementEach) {
  std::vector<std::string> basicNames, extendedNames;
  v4l2_queryctrl basic{};
  basic.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (Query(basic) == 0) {
    basicNames.push_back(reinterpret_cast<char*>(basic.name));
    basic.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  v4l2_query_ext_ctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
  while (board->Ioctl(fd, VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
    extendedNames.push_back(query.name);
    if (query.type != V4L2_CTRL_TYPE_CTRL_CLASS) {
      EXPECT_EQ(query.elem_size, 4u) << query.name;
      EXPECT_EQ(query.elems, 1u) << query.name;
      EXPECT_EQ(query.nr_of_dims, 0u) << query.name;
    }
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
  }
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(extendedNames, basicNames);

  // A negative minimum stays negative in the 64-bit field.
  query = v4l2_query_ext_ctrl{};
  query.id = V4L2_CID_BRIGHTNESS;
  ASSERT_EQ(board->Ioctl(fd, VIDIOC_QUERY_EXT_CTRL, &query), 0);
  EXPECT_EQ(query.minimum, -64);
  EXPECT_EQ(query.maximum, 64);
  // `query` is not cleared between these calls; the id alone selects the control.
  query.id = V4L2_CID_GAIN;
  ASSERT_EQ(board->Ioctl(fd, VIDIOC_QUERY_EXT_CTRL, &query), 0);
  EXPECT_TRUE(query.flags & V4L2_CTRL_FLAG_READ_ONLY);
  query.id = V4L2_CID_HUE;
  errno = 0;
  EXPECT_NE(board->Ioctl(fd, VIDIOC_QUERY_EXT_CTRL, &query), 0);
  EXPECT_EQ(errno, EINVAL);
}

// One row of the extended-get table. Every row runs against the same device, so the brightness of
// 12 set before the table holds for all of them.
struct ExtendedGetCase {
  const char* what;
  uint32_t which;
  std::vector<uint32_t> ids;
  int error;                    // errno of VIDIOC_G_EXT_CTRLS
  uint32_t errorIndex;          // error_idx afterwards
  std::vector<int32_t> values;  // read, when there is no error
};

// Each failing row expects error_idx to equal the number of ids, which reports a failure found
// while checking the whole array before anything is read. Each failing row also expects every
// value to stay at -999.
TEST_F(UvcControlsTest, ExtendedGetChecksEveryIdBeforeReadingAny) {
  int32_t brightness = 12;
  ASSERT_EQ(Set(V4L2_CID_BRIGHTNESS, brightness), 0);
  const uint32_t user = V4L2_CTRL_CLASS_USER;
  // A class code in `which` requires every id to belong to that class. That is why the
  // camera-class exposure control fails the user-class row.
  const ExtendedGetCase cases[] = {
      {"current values across classes",
       V4L2_CTRL_WHICH_CUR_VAL,
       {V4L2_CID_BRIGHTNESS, V4L2_CID_EXPOSURE_AUTO},
       0,
       0,
       {12, V4L2_EXPOSURE_APERTURE_PRIORITY}},
      {"default values",
       V4L2_CTRL_WHICH_DEF_VAL,
       {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST},
       0,
       0,
       {0, 50}},
      {"one class", user, {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST}, 0, 0, {12, 50}},
      {"a control outside the class",
       user,
       {V4L2_CID_BRIGHTNESS, V4L2_CID_EXPOSURE_AUTO},
       EINVAL,
       2,
       {}},
      {"requests are not supported",
       V4L2_CTRL_WHICH_REQUEST_VAL,
       {V4L2_CID_BRIGHTNESS},
       EINVAL,
       1,
       {}},
      {"unknown control second",
       V4L2_CTRL_WHICH_CUR_VAL,
       {V4L2_CID_BRIGHTNESS, V4L2_CID_HUE},
       EINVAL,
       2,
       {}},
      {"write-only control", V4L2_CTRL_WHICH_CUR_VAL, {V4L2_CID_SHARPNESS}, EACCES, 1, {}},
      {"class id", V4L2_CTRL_WHICH_CUR_VAL, {V4L2_CID_USER_CLASS}, EACCES, 1, {}},
      {"no controls", V4L2_CTRL_WHICH_CUR_VAL, {}, 0, 0, {}},
  };
  for (const ExtendedGetCase& c : cases) {
    std::vector<v4l2_ext_control> array(c.ids.size());
    for (size_t i = 0; i < c.ids.size(); ++i) {
      array[i].id = c.ids[i];
      // Every slot is primed with -999 so that a value left untouched by a refused call is visible
      // afterwards.
      array[i].value = -999;
    }
    v4l2_ext_controls controls{};
    controls.which = c.which;
    controls.count = static_cast<uint32_t>(array.size());
    // An empty row passes a null array with count 0, which must still succeed.
    controls.controls = array.empty() ? nullptr : array.data();
    errno = 0;
    const int error = board->Ioctl(fd, VIDIOC_G_EXT_CTRLS, &controls) == 0 ? 0 : errno;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(controls.error_idx, c.errorIndex) << c.what;
    std::vector<int32_t> values;
    for (const v4l2_ext_control& control : array) values.push_back(control.value);
    if (c.error == 0) {
      EXPECT_EQ(values, c.values) << c.what;
    } else {
      EXPECT_EQ(values, std::vector<int32_t>(array.size(), -999)) << c.what << ": nothing read";
    }
  }

  // A non-zero count with no array gives EFAULT. One control more than V4L2_CID_MAX_CTRLS gives
  // EINVAL.
  v4l2_ext_controls missingArray{};
  missingArray.count = 1;
  errno = 0;
  EXPECT_NE(board->Ioctl(fd, VIDIOC_G_EXT_CTRLS, &missingArray), 0);
  EXPECT_EQ(errno, EFAULT);
  std::vector<v4l2_ext_control> huge(V4L2_CID_MAX_CTRLS + 1);
  v4l2_ext_controls tooMany{};
  tooMany.count = static_cast<uint32_t>(huge.size());
  tooMany.controls = huge.data();
  errno = 0;
  EXPECT_NE(board->Ioctl(fd, VIDIOC_G_EXT_CTRLS, &tooMany), 0);
  EXPECT_EQ(errno, EINVAL);
}

// Closing and reopening read-only still reads the -20 written before, so control values belong to
// the device rather than to the descriptor.
TEST_F(UvcControlsTest, ValuesLiveAsLongAsTheDeviceAcrossDescriptors) {
  int32_t value = -20;
  ASSERT_EQ(Set(V4L2_CID_BRIGHTNESS, value), 0);
  board->Close(fd);
  fd = board->Open("/dev/video0", O_RDONLY);
  int32_t stored = 0;
  ASSERT_EQ(Get(V4L2_CID_BRIGHTNESS, stored), 0);
  EXPECT_EQ(stored, -20);
  // Another board built from the same file is another device: it starts
  // from the board's values when there is no state folder.
  std::string error;
  auto other = LoadBoardText(kBoard, error, BoardOptions{});
  const int otherFd = other->Open("/dev/video0", O_RDWR);
  v4l2_control control{V4L2_CID_BRIGHTNESS, 0};
  ASSERT_EQ(other->Ioctl(otherFd, VIDIOC_G_CTRL, &control), 0);
  EXPECT_EQ(control.value, 0);
}

// With no controls section the camera gets twelve controls. The walk lists them in id order, with
// the class entries filtered out.
TEST(UvcStandardControlsTest, ACameraWithoutControlsGetsTheWebcamSet) {
  std::string error;
  auto board = LoadBoardText("uvc-cameras:\n  - card: Plain\n", error, BoardOptions{});
  ASSERT_TRUE(board) << error;
  const int fd = board->Open("/dev/video0", O_RDWR);
  std::vector<uint32_t> ids;
  v4l2_queryctrl query{};
  query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
  while (board->Ioctl(fd, VIDIOC_QUERYCTRL, &query) == 0) {
    if (query.type != V4L2_CTRL_TYPE_CTRL_CLASS) ids.push_back(query.id);
    query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_SATURATION,
                                        V4L2_CID_HUE, V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_GAMMA,
                                        V4L2_CID_GAIN, V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                        V4L2_CID_SHARPNESS, V4L2_CID_BACKLIGHT_COMPENSATION,
                                        V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE}));
}

}  // namespace
}  // namespace ox::virt
