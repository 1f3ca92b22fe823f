// One open file of a node whose answers depend on which file asks (the
// file that holds its stream, say): each request reaches the node with the
// file's identity, and the node hears when the file is closed.
#pragma once

#include <memory>
#include <utility>

#include "virtual/CharDevice.h"

namespace ox::virt {

// `Node` answers Request(file, request, argument) and Closed(file), and
// reads and writes as a CharDevice.
template <typename Node>
class ClientFile : public DeviceFile {
 public:
  explicit ClientFile(std::shared_ptr<Node> node) : node(std::move(node)) {}
  ~ClientFile() override { node->Closed(this); }
  ClientFile(const ClientFile&) = delete;
  ClientFile& operator=(const ClientFile&) = delete;

  int Ioctl(unsigned long request, void* argument) override {
    return node->Request(this, request, argument);
  }
  ssize_t Read(void* buffer, size_t length) override { return node->Read(buffer, length); }
  ssize_t Write(const void* buffer, size_t length) override { return node->Write(buffer, length); }

 private:
  std::shared_ptr<Node> node;
};

}  // namespace ox::virt
