#pragma once
// The governorates a student can choose on the first registration page, in the order the list
// shows them, with the area code of each one's home phones. The first row is the list's
// placeholder and has no code.
#include <array>
#include <optional>
#include <string_view>

namespace sabora {

struct GovernorateAreaCode {
    std::string_view governorate;
    std::string_view code;
};

inline constexpr std::array<GovernorateAreaCode, 28> GovernorateAreaCodes{{
    {"Select Governorate", ""},
    {"Alexandria", "03"},
    {"Aswan", "0972"},
    {"Asyut", "088"},
    {"Beheira", "045"},
    {"Beni Suef", "082"},
    {"Cairo", "02"},
    {"Dakahlia", "050"},
    {"Damietta", "057"},
    {"Faiyum", "084"},
    {"Gharbia", "040"},
    {"Giza", "02"},
    {"Ismailia", "064"},
    {"Kafr El Sheikh", "047"},
    {"Luxor", "095"},
    {"Matruh", "046"},
    {"Minya", "086"},
    {"Monufia", "084"},
    {"New Valley(El wady el gdeed)", "092"},
    {"North Sinai", "068"},
    {"Port Said", "066"},
    {"Qalyubia", "013"},
    {"Qena", "096"},
    {"Red Sea", "065"},
    {"Sharqia", "055"},
    {"Sohag", "093"},
    {"South Sinai", "069"},
    {"Suez", "062"},
}};

// The code of a governorate's exact text; nothing for a text the table does not hold.
constexpr std::optional<std::string_view> areaCodeOf(std::string_view governorate) {
    for (const auto& row : GovernorateAreaCodes)
        if (row.governorate == governorate)
            return row.code;
    return std::nullopt;
}

} // namespace sabora
