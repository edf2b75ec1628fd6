#include "screens/staff/save_res.h"

#include "wire/Separators.h"

namespace sabora {

void save_res::start() {
    Fix->click();
}

void save_res::check_Interactability() {
    saveBtn->interactable = publishing::allFilled({resLink, topicField});
}

void save_res::UploadRes() {
    run(Upload_Resources());
}

// Link first, then topic: the focus is left on the topic, where the next resource starts.
void save_res::ClearFields() {
    giveFocus(*resLink);
    resLink->text.clear();
    giveFocus(*topicField);
    topicField->text.clear();
    saveBtn->interactable = false;
}

Task save_res::Upload_Resources() {
    return publish(publishing::kResource,
                   publishing::joined(topicField->text, kResourceLinkSeparator, resLink->text), {},
                   LoadingScreen, DonePanel);
}

} // namespace sabora
