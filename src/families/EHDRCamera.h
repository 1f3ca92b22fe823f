// The eHDR accessors of a camera whose AP1302 keeps the extended-HDR
// settings (every maker family), forwarded to the registers' own class.
// `Base` is the camera class below.
#pragma once

#include "camera/isp/EHDRRegisters.h"

// Adds the eHDR getters and setters to a camera class Base by forwarding each one to an
// EHDRRegisters member that is built over the camera itself. The derived class chooses the
// WeightRefusal, while the ModeGate defaults to SensorSupport and is passed through unchanged.
template <typename Base>
class EHDRCamera : public Base {
 public:
  // Base is constructed before the eHDR member, so the reference eHDR receives is to an already
  // built Base part of this object.
  EHDRCamera(const cameraInfo& info, EHDRRegisters::WeightRefusal weightRefusal,
             EHDRRegisters::ModeGate modeGate = EHDRRegisters::ModeGate::SensorSupport)
      : Base(info), eHDR(*this, weightRefusal, modeGate) {}

  // Each override returns EHDRRegisters' result unchanged and lets it fill both value and
  // autoFlag; nothing is cached in this class.
  int GeteHDRMode(int& value, int& autoFlag) override { return eHDR.GeteHDRMode(value, autoFlag); }
  int SeteHDRMode(int value) override { return eHDR.SeteHDRMode(value); }
  int GeteHDRMinimum(int& value, int& autoFlag) override {
    return eHDR.GeteHDRMinimum(value, autoFlag);
  }
  int SeteHDRMinimum(int value) override { return eHDR.SeteHDRMinimum(value); }
  int GeteHDRMaximum(int& value, int& autoFlag) override {
    return eHDR.GeteHDRMaximum(value, autoFlag);
  }
  int SeteHDRMaximum(int value) override { return eHDR.SeteHDRMaximum(value); }
  int GeteHDRRatioMin(int& value, int& autoFlag) override {
    return eHDR.GeteHDRRatioMin(value, autoFlag);
  }
  int SeteHDRRatioMin(int value) override { return eHDR.SeteHDRRatioMin(value); }
  int GeteHDRRatioMax(int& value, int& autoFlag) override {
    return eHDR.GeteHDRRatioMax(value, autoFlag);
  }
  int SeteHDRRatioMax(int value) override { return eHDR.SeteHDRRatioMax(value); }
  int GeteHDRAtmWeight(double& value, int& autoFlag) override {
    return eHDR.GeteHDRAtmWeight(value, autoFlag);
  }
  int SeteHDRAtmWeight(double value) override { return eHDR.SeteHDRAtmWeight(value); }
  int GeteHDRAtmMax(double& value, int& autoFlag) override {
    return eHDR.GeteHDRAtmMax(value, autoFlag);
  }
  int SeteHDRAtmMax(double value) override { return eHDR.SeteHDRAtmMax(value); }

 protected:
  // Protected so derived families can reach the eHDR registers directly.
  EHDRRegisters eHDR;
};
