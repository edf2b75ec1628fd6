#pragma once
// Screen 17: the places where the chosen teacher's lessons are held.
#include "screens/student/LinkList.h"

namespace sabora {

class get_locations : public LinkList {
public:
    get_locations(App& app, Screen& screen) : LinkList(app, screen, kLocationRules) {}

    Dropdown* dd{};
    Button* btn{};
    RecordList locations;
    Panel* LoadingScreen{};

    void start() override;

    void FillList();
    void redirectMe();
    void Check_Interactability();

    Task Fill_List();
};

} // namespace sabora
