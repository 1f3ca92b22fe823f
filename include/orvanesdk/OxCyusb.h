// The FX3 USB access layer: a table of opened boot devices over the
// platform's USB host (libusb on a board), with the devices allowed by
// /etc/cyusb.conf, and the FX3 image downloads built on it. These print
// their diagnostics on standard output and standard error.
//
// /etc/cyusb.conf: "#" comments, "LogFile" and "PIDFile" settings, and
// between "<VPD>" and "</VPD>" one "<vendor hex> <product hex> <text>" a
// line.
#pragma once

#include <orvanesdk/OxExport.h>

#include <functional>

/// An opened device of the table; valid until cyusb_close().
struct cyusb_handle;
/// libusb's descriptor structures (include <libusb.h> to read them).
struct libusb_device_descriptor;
struct libusb_config_descriptor;

/// Opens every device that /etc/cyusb.conf allows (at most 10; more are
/// left closed): the count, or -2 (no configuration), -13, -19.
ORVANESDK_API int cyusb_open();
/// Opens the first device with these IDs as the table's only one: 1, -13
/// or -19.
ORVANESDK_API int cyusb_open(unsigned short vendorId, unsigned short productId);
/// The open device at `index`, or null.
ORVANESDK_API cyusb_handle* cyusb_gethandle(int index);
ORVANESDK_API void cyusb_close();

ORVANESDK_API unsigned short cyusb_getvendor(cyusb_handle* handle);
ORVANESDK_API unsigned short cyusb_getproduct(cyusb_handle* handle);
ORVANESDK_API int cyusb_get_busnumber(cyusb_handle* handle);
ORVANESDK_API int cyusb_get_devaddr(cyusb_handle* handle);
ORVANESDK_API int cyusb_claim_interface(cyusb_handle* handle, int interface);
ORVANESDK_API int cyusb_release_interface(cyusb_handle* handle, int interface);
ORVANESDK_API int cyusb_kernel_driver_active(cyusb_handle* handle, int interface);
ORVANESDK_API int cyusb_detach_kernel_driver(cyusb_handle* handle, int interface);
ORVANESDK_API int cyusb_attach_kernel_driver(cyusb_handle* handle, int interface);
/// wMaxPacketSize of `endpoint` in the active configuration, and the bytes
/// it moves per service interval (isochronous and interrupt endpoints: the
/// packet size times the transactions per microframe, or on SuperSpeed the
/// wBytesPerInterval of its companion descriptor); LIBUSB_ERROR_NOT_FOUND
/// when the configuration has no such endpoint.
ORVANESDK_API int cyusb_get_max_packet_size(cyusb_handle* handle, unsigned char endpoint);
ORVANESDK_API int cyusb_get_max_iso_packet_size(cyusb_handle* handle, unsigned char endpoint);
/// The libusb calls of the same names: 0 or a negative libusb code.
ORVANESDK_API int cyusb_get_configuration(cyusb_handle* handle, int* configuration);
ORVANESDK_API int cyusb_set_configuration(cyusb_handle* handle, int configuration);
ORVANESDK_API int cyusb_set_interface_alt_setting(cyusb_handle* handle, int interface,
                                                  int altSetting);
ORVANESDK_API int cyusb_clear_halt(cyusb_handle* handle, unsigned char endpoint);
ORVANESDK_API int cyusb_reset_device(cyusb_handle* handle);

/// Descriptors, read from the device with GET_DESCRIPTOR. A configuration
/// descriptor comes parsed as libusb parses it; free it with
/// cyusb_free_config_descriptor (not libusb's). 0 or a negative libusb
/// code (LIBUSB_ERROR_IO for a malformed descriptor, LIBUSB_ERROR_NOT_FOUND
/// for a configuration the device does not have).
ORVANESDK_API int cyusb_get_device_descriptor(cyusb_handle* handle,
                                              struct libusb_device_descriptor* descriptor);
ORVANESDK_API int cyusb_get_active_config_descriptor(cyusb_handle* handle,
                                                     struct libusb_config_descriptor** config);
ORVANESDK_API int cyusb_get_config_descriptor(cyusb_handle* handle, unsigned char index,
                                              struct libusb_config_descriptor** config);
ORVANESDK_API int cyusb_get_config_descriptor_by_value(cyusb_handle* handle, unsigned char value,
                                                       struct libusb_config_descriptor** config);
ORVANESDK_API void cyusb_free_config_descriptor(struct libusb_config_descriptor* config);
/// A string descriptor in the device's first language as ASCII (other
/// characters become '?'), NUL-terminated in `length` bytes: its length or
/// a negative libusb code.
ORVANESDK_API int cyusb_get_string_descriptor_ascii(cyusb_handle* handle, unsigned char index,
                                                    unsigned char* data, int length);
/// Raw descriptors: the byte count or a negative libusb code.
ORVANESDK_API int cyusb_get_descriptor(cyusb_handle* handle, unsigned char type,
                                       unsigned char index, unsigned char* data, int length);
ORVANESDK_API int cyusb_get_string_descriptor(cyusb_handle* handle, unsigned char index,
                                              unsigned short language, unsigned char* data,
                                              int length);

/// As libusb_control_transfer: the byte count or a negative libusb code.
ORVANESDK_API int cyusb_control_transfer(cyusb_handle* handle, unsigned char requestType,
                                         unsigned char request, unsigned short value,
                                         unsigned short index, unsigned char* data,
                                         unsigned short length, unsigned int timeout);
/// As libusb_bulk_transfer and libusb_interrupt_transfer: 0 with
/// `*transferred` set (also on a time-out), or a negative libusb code.
ORVANESDK_API int cyusb_bulk_transfer(cyusb_handle* handle, unsigned char endpoint,
                                      unsigned char* data, int length, int* transferred,
                                      unsigned int timeout);
ORVANESDK_API int cyusb_interrupt_transfer(cyusb_handle* handle, unsigned char endpoint,
                                           unsigned char* data, int length, int* transferred,
                                           unsigned int timeout);
/// Vendor requests from (0xC0) and to (0x40) the device.
ORVANESDK_API int cyusb_control_read(cyusb_handle* handle, unsigned char request,
                                     unsigned short value, unsigned short index,
                                     unsigned char* data, unsigned short length,
                                     unsigned int timeout);
ORVANESDK_API int cyusb_control_write(cyusb_handle* handle, unsigned char request,
                                      unsigned short value, unsigned short index,
                                      unsigned char* data, unsigned short length,
                                      unsigned int timeout);
/// Prints the text of a libusb error code on standard error.
ORVANESDK_API void cyusb_error(int error);

/// Reads an FX3 image of at most 0x80000 bytes into `buffer` (which holds
/// that many): 0, or -1 (no status), -2 (too large), -3 (cannot open), -4
/// (no "CY"), -5 (no executable code), -6 (not firmware with checksum).
/// `eepromSize` (may be null) gets the EEPROM size its header names.
ORVANESDK_API int read_firmware_image(const char* path, unsigned char* buffer, int* eepromSize,
                                      int* size);
/// Loads the image into FX3 RAM and starts it: 0, -1, -2 (unreadable or
/// malformed image), -3 (write failed), -4 (checksum).
ORVANESDK_API int fx3_usbboot_download(cyusb_handle* handle, const char* path,
                                       std::function<void(int)> progress);
/// Makes `*handle` the running flash programmer, loading it
/// ($CYUSB_ROOT/fx3_images/cyfxflashprog.img) when needed: 0, -1, -2.
ORVANESDK_API int get_fx3_prog_handle(cyusb_handle** handle);
/// Reads `length` bytes of EEPROM `select` back and compares: 0, -1, -2.
ORVANESDK_API int fx3_i2c_read_verify(cyusb_handle* handle, unsigned char* expected, int select,
                                      int length);
/// Programs the I2C EEPROM (0, -1, -2, -3 verify, -4 write) or the SPI
/// flash (0, -1, -2, -3 image, -4 erase) through the flash programmer.
ORVANESDK_API int fx3_i2cboot_download(cyusb_handle* handle, const char* path,
                                       std::function<void(int)> progress);
ORVANESDK_API int fx3_spiboot_download(cyusb_handle* handle, const char* path,
                                       std::function<void(int)> progress);
