#pragma once
// Screen 18: publishes a lesson location, its name and its address joined by "^".
#include <string>

#include "screens/staff/Publisher.h"

namespace sabora {

class upload_location : public Publisher {
public:
    using Publisher::Publisher;

    TextField* nameField{};
    TextField* locField{};
    std::string locAddress; // the value of the last save
    Button* btn{};
    Panel* DonePanel{};
    Panel* LoadingScreen{};
    Button* Fix{};

    void start() override;

    void Check_Interactability();
    void Save_Location();

    Task saveLoation();
};

} // namespace sabora
