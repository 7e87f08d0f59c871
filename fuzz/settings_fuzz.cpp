// Any bytes as controls.ini and as zimbrel_port.ini: parsed, written back and
// laid out without a crash or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/controls_config.h"
#include "host/port_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string messages;
    zimbrel::ControlsConfig controls = zimbrel::parseControls(text, messages);
    // What is written settles after one more round: a value written as 10.000 is out
    // of range, said and reset once; after that it reads back without a message.
    std::string first = zimbrel::controlsText(controls);
    std::string once;
    std::string second = zimbrel::controlsText(zimbrel::parseControls(first, once));
    std::string reread;
    std::string third = zimbrel::controlsText(zimbrel::parseControls(second, reread));
    if (!reread.empty() || second != third) __builtin_trap();

    zimbrel::portSettings() = zimbrel::PortSettingsRecord{};
    zimbrel::readPortSettingsText(text);
    (void)zimbrel::formatPortSettings(zimbrel::portSettings());
    (void)zimbrel::portDisplayLayout(3440, 1440);
    (void)zimbrel::portDisplayLayout(1, 100000);
    return 0;
}
