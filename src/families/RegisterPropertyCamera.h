// The typed ISP accessors of a family whose image properties all live in
// one register map: each pair reads and writes the property's row of that
// map through the family's transport (QBS/QBM: the module controller; QBI:
// the AP1302). The family adds what its map does not say: the exposure
// mode's conditions, the trigger mode. `Base` is the camera's transport
// class.
#pragma once

#include "camera/isp/ExposureTime.h"
#include "camera/isp/PropertyRegisters.h"
#include "log/OxLogger.h"

// Maps the camera interface's typed image-property accessors onto one generic pair. Each getter
// passes its OX_ISP_ property to Get, and each setter passes it to Set along with its own call
// site. Both go to the ValueTransport that the derived family returns from PropertyRegisters. The
// int and double accessors share the same templates, and only the property constant differs
// between them. SetExposure alone goes through ox::isp::SetExposureTime.
template <typename Base>
class RegisterPropertyCamera : public Base {
 public:
  using Base::Base;

  // Only the getter is defined here; no exposure-mode setter appears in this class.
  int GetExposureMode(int& value, int& autoFlag) override {
    return Get(OX_ISP_EXPOSURE_MODE, value, autoFlag);
  }
  int GetExposure(int& value, int& autoFlag) override {
    return Get(OX_ISP_EXPOSURE_TIME, value, autoFlag);
  }
  // Checked against the range the property layer reports.
  int SetExposure(int value) override {
    // *this lets SetExposureTime ask the camera itself for the range, while the write still goes
    // to the family's property registers.
    return ox::isp::SetExposureTime(*this, PropertyRegisters(), OX_CALL_SITE, value);
  }
  int GetExposureMinimum(int& value, int& autoFlag) override {
    return Get(OX_ISP_EXPOSURE_MIN_TIME, value, autoFlag);
  }
  int SetExposureMinimum(int value) override {
    // The minimum and maximum go through the plain Set, not through SetExposureTime.
    return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MIN_TIME, value);
  }
  int GetExposureMaximum(int& value, int& autoFlag) override {
    return Get(OX_ISP_EXPOSURE_MAX_TIME, value, autoFlag);
  }
  int SetExposureMaximum(int value) override {
    return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MAX_TIME, value);
  }
  int GetGain(int& value, int& autoFlag) override { return Get(OX_ISP_GAIN, value, autoFlag); }
  int SetGain(int value) override { return Set(OX_CALL_SITE, OX_ISP_GAIN, value); }
  // T is deduced as double here, so the double form of GetProperty and SetProperty is used; the
  // int accessors use the int form.
  int GetBacklightCompensation(double& value, int& autoFlag) override {
    return Get(OX_ISP_BACKLIGHT_COMPENSATION, value, autoFlag);
  }
  int SetBacklightCompensation(double value) override {
    return Set(OX_CALL_SITE, OX_ISP_BACKLIGHT_COMPENSATION, value);
  }
  int GetWhiteBalanceMode(int& value, int& autoFlag) override {
    return Get(OX_ISP_WHITE_BALANCE_MODE, value, autoFlag);
  }
  int SetWhiteBalanceMode(int value) override {
    return Set(OX_CALL_SITE, OX_ISP_WHITE_BALANCE_MODE, value);
  }
  int GetWhiteBalanceTemperature(int& value, int& autoFlag) override {
    return Get(OX_ISP_WHITE_BALANCE_TEMPERATURE, value, autoFlag);
  }
  int SetWhiteBalanceTemperature(int value) override {
    return Set(OX_CALL_SITE, OX_ISP_WHITE_BALANCE_TEMPERATURE, value);
  }
  int GetBrightness(double& value, int& autoFlag) override {
    return Get(OX_ISP_BRIGHTNESS, value, autoFlag);
  }
  int SetBrightness(double value) override { return Set(OX_CALL_SITE, OX_ISP_BRIGHTNESS, value); }
  int GetGamma(double& value, int& autoFlag) override { return Get(OX_ISP_GAMMA, value, autoFlag); }
  int SetGamma(double value) override { return Set(OX_CALL_SITE, OX_ISP_GAMMA, value); }
  int GetSaturation(double& value, int& autoFlag) override {
    return Get(OX_ISP_SATURATION, value, autoFlag);
  }
  int SetSaturation(double value) override { return Set(OX_CALL_SITE, OX_ISP_SATURATION, value); }
  int GetContrast(double& value, int& autoFlag) override {
    return Get(OX_ISP_CONTRAST, value, autoFlag);
  }
  int SetContrast(double value) override { return Set(OX_CALL_SITE, OX_ISP_CONTRAST, value); }
  int GetSharpness(double& value, int& autoFlag) override {
    return Get(OX_ISP_SHARPNESS, value, autoFlag);
  }
  int SetSharpness(double value) override { return Set(OX_CALL_SITE, OX_ISP_SHARPNESS, value); }
  int GetDenoise(double& value, int& autoFlag) override {
    return Get(OX_ISP_DENOISE, value, autoFlag);
  }
  int SetDenoise(double value) override { return Set(OX_CALL_SITE, OX_ISP_DENOISE, value); }
  int GetDigitalZoom(double& value, int& autoFlag) override {
    return Get(OX_ISP_DIGITAL_ZOOM, value, autoFlag);
  }
  int SetDigitalZoom(double value) override {
    return Set(OX_CALL_SITE, OX_ISP_DIGITAL_ZOOM, value);
  }
  // Pan and tilt are double-valued like zoom, each with its own property row.
  int GetPan(double& value, int& autoFlag) override { return Get(OX_ISP_PAN, value, autoFlag); }
  int SetPan(double value) override { return Set(OX_CALL_SITE, OX_ISP_PAN, value); }
  int GetTilt(double& value, int& autoFlag) override { return Get(OX_ISP_TILT, value, autoFlag); }
  int SetTilt(double value) override { return Set(OX_CALL_SITE, OX_ISP_TILT, value); }
  int GetSpecialEffects(int& value, int& autoFlag) override {
    return Get(OX_ISP_SPECIAL_EFFECT, value, autoFlag);
  }
  int SetSpecialEffects(int value) override {
    return Set(OX_CALL_SITE, OX_ISP_SPECIAL_EFFECT, value);
  }
  // Flip, JPEG quality and flicker mode are int-valued and follow the same Get and Set pattern.
  int GetFlip(int& value, int& autoFlag) override { return Get(OX_ISP_FLIP, value, autoFlag); }
  int SetFlip(int value) override { return Set(OX_CALL_SITE, OX_ISP_FLIP, value); }
  int GetJPEGQuality(int& value, int& autoFlag) override {
    return Get(OX_ISP_JPEG_QUALITY, value, autoFlag);
  }
  int SetJPEGQuality(int value) override { return Set(OX_CALL_SITE, OX_ISP_JPEG_QUALITY, value); }
  int GetFlickMode(int& value, int& autoFlag) override {
    return Get(OX_ISP_FLICK_MODE, value, autoFlag);
  }
  int SetFlickMode(int value) override { return Set(OX_CALL_SITE, OX_ISP_FLICK_MODE, value); }

 protected:
  // Where the family keeps its property map.
  virtual ox::isp::ValueTransport& PropertyRegisters() = 0;

  // T follows the accessor's value parameter, so GetProperty receives an int& or double& and fills
  // autoFlag as well.
  template <typename T>
  int Get(OX_ISP_IMAGE_PROPERTIES property, T& value, int& autoFlag) {
    // PropertyRegisters() is virtual and is called again on every Get and Set, so each call uses
    // whatever transport the family returns at that moment.
    return ox::isp::GetProperty(PropertyRegisters(), property, value, autoFlag);
  }
  // A refusal is logged under `site`, the setter.
  template <typename T>
  int Set(OxCallSite site, OX_ISP_IMAGE_PROPERTIES property, T value) {
    // The value is passed by copy, and SetProperty's return code is handed back unchanged.
    return ox::isp::SetProperty(PropertyRegisters(), site, property, value);
  }
};
