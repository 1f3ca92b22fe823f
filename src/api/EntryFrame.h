// The frame of every camera entry point: check the handle, check that the
// camera is of the kind that has the operation, call it and pass its result
// back unchanged. Each entry point is one call of a helper below.
#pragma once

#include <exception>
#include <memory>
#include <utility>

#include "camera/OxCamera.h"
#include "camera/OxGenericCamera.h"
#include "common/CameraInfo.h"
#include "log/OxLogger.h"

namespace ox::api {

// Nothing thrown inside the library leaves an entry point: an exception (a
// failed allocation, a device simulation's error, a parser's) is logged
// under the entry point's name and answered with the entry point's failure.

// Inside a catch block: logs the exception being handled; never throws.
void ReportEscapedException(const char* entryPoint) noexcept;

// The same, for a function try block: returns `failure`.
template <typename Result>
Result EscapedExceptionResult(const char* entryPoint, Result failure) noexcept {
  ReportEscapedException(entryPoint);
  return failure;
}

template <typename Result, typename Body>
Result Guarded(const char* entryPoint, Result failure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return EscapedExceptionResult(entryPoint, std::move(failure));
  }
}

// Entry points every camera answers: an empty handle is reported under the
// entry point's name and answered with `failure`, as is an exception.
template <typename Operation>
int WithCamera(const char* entryPoint, const std::shared_ptr<OxCamera>& camera,
               Operation&& operation, int failure = -1) {
  return Guarded(entryPoint, failure, [&] {
    if (!camera) {
      OX_ERROR_PLAIN("{}: Invalid Camera Pointer", entryPoint);
      return failure;
    }
    return operation(*camera);
  });
}

// Device queries read the camera's record and never touch the hardware; an
// empty handle is -1 without a message.
template <typename Operation>
int WithRecord(const char* entryPoint, const std::shared_ptr<OxCamera>& camera,
               Operation&& operation) {
  return Guarded(entryPoint, -1, [&] {
    if (!camera) return -1;
    operation(camera->Info());
    return 0;
  });
}

// The cameras of one class (for example the maker's cameras).
template <typename Class>
struct CameraKind {
  static Class* Match(OxCamera& camera) { return dynamic_cast<Class*>(&camera); }
};

// Generic cameras on USB: every camera is an OxGenericCamera, but a MIPI
// camera has no UVC controls and no USB identity.
struct UsbGenericKind {
  static OxGenericCamera* Match(OxCamera& camera) {
    auto* generic = dynamic_cast<OxGenericCamera*>(&camera);
    if (!generic || generic->Info().interfaceType != OX_CAMERA_INTERFACE_USB) return nullptr;
    return generic;
  }
};

// Entry points only some cameras answer: a camera that `Kind` does not
// match is reported with its device name and the entry point's name, -1.
template <typename Kind, typename Operation>
int WithCameraOfKind(const char* entryPoint, const std::shared_ptr<OxCamera>& camera,
                     Operation&& operation) {
  return WithCamera(entryPoint, camera, [&](OxCamera& any) {
    auto* match = Kind::Match(any);
    if (!match) {
      OX_ERROR_PLAIN("{}: Cannot Support this Function: {}", any.Info().deviceName, entryPoint);
      return -1;
    }
    return operation(*match);
  });
}

}  // namespace ox::api
