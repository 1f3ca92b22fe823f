// The AP1302 of a QBI module as the camera reaches it: natively, one
// 16-bit register per extension-unit request (the camera's
// AP1302I2CRead/AP1302I2CWrite), except the exposure limits, which travel
// through the bridge's I2C tunnel to the ISP's bus address.
#pragma once

#include <cstdint>

#include "camera/isp/WordRegisters.h"

class OxOrvaneCamera;

class QBIRegisters : public ox::isp::WordRegisters {
 public:
  QBIRegisters(OxOrvaneCamera& camera, uint8_t ispAddress);

  int ReadWord(uint16_t reg, uint16_t& value) override;
  int WriteWord(uint16_t reg, uint16_t value) override;
  // The AP1302's property map.
  const ox::isp::PropertyMap& Properties() const override;

  // `count` bytes from `reg` onwards through the tunnel.
  int ReadTunnel(uint16_t reg, uint16_t count, uint8_t* out);

 private:
  int WriteTunnel(uint16_t reg, uint16_t value);

  OxOrvaneCamera& camera;
  uint8_t ispAddress;
};
