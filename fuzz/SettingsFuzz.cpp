// The settings file and the command line's "Name=value" settings.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sabora;
    FuzzedDataProvider in(data, size);
    Settings settings;
    const std::string assignment = in.ConsumeRandomLengthString(200);
    (void)settings.setAssignment(assignment);
    (void)isWebAddress(assignment);
    (void)settings.readConf(in.ConsumeRemainingBytesAsString(), "sabora.conf");
    // Whatever was accepted reads back as a well-formed address.
    for (const std::string* address :
         {&settings.ServerBaseAddress(), &settings.ProbeAddress(), &settings.ScheduleImageAddress(),
          &settings.GroupPageAddress()})
        if (!isWebAddress(*address))
            std::abort();
    return 0;
}
