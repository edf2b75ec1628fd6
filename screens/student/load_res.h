#pragma once
// Screen 15: the chosen teacher's study resources.
#include "screens/student/LinkList.h"

namespace sabora {

class load_res : public LinkList {
public:
    load_res(App& app, Screen& screen) : LinkList(app, screen, kResourceRules) {}

    Button* btn{};
    Dropdown* resourcesList{};
    RecordList rec;
    Button* Fix{};
    Panel* LoadingScreen{};

    // Starts the fill, then shapes the screen's Arabic labels.
    void start() override;

    void FillList();
    void redirectMe();
    void Check_Interactability();
    void ReadSchedule();

    Task Fill_List();
    // Asks for the list again and opens its first record's address.
    Task Read_Schedule();
};

} // namespace sabora
