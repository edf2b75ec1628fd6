#pragma once
// Screen 16: publishes a study resource, its topic and its link joined by "@".
#include "screens/staff/Publisher.h"

namespace sabora {

class save_res : public Publisher {
public:
    using Publisher::Publisher;

    TextField* resLink{};
    TextField* topicField{};
    Button* saveBtn{};
    Button* Fix{};
    Panel* LoadingScreen{};
    // A short confirmation after a save; the form keeps its content for the next resource.
    Panel* DonePanel{};

    void start() override;

    void check_Interactability();
    void UploadRes();
    void ClearFields();

    Task Upload_Resources();
};

} // namespace sabora
