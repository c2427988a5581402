// One running instance per session: the first start owns a well-known name
// on the session bus; a later start hands its command line and current
// directory to it ("org.SingleInstance.DBus" ExecuteCallback) and ends.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

using SecondInstanceHandler =
    std::function<void(const std::vector<std::string>& argv, const std::string& cwd)>;

enum class InstanceRole { primary, handed_over, no_bus };

// "com.quarn" -> "com.quarn.SingleInstance" and "/com/quarn/SingleInstance".
std::string single_instance_bus_name(std::string_view identifier);
std::string single_instance_object_path(std::string_view identifier);

class SingleInstance {
 public:
  // With `hand_over` false a later start runs on as an instance of its own
  // (automated test runs) instead of handing over.
  InstanceRole claim(std::string_view identifier, const std::vector<std::string>& argv,
                     const std::string& cwd, bool hand_over, SecondInstanceHandler handler);
  ~SingleInstance();

 private:
  struct Bus;
  Bus* bus_ = nullptr;
};

}  // namespace quarn
