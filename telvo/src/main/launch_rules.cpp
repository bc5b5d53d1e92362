#include "telvo/src/main/launch_rules.h"

#include <algorithm>

namespace telvo {

bool launch_allowed(process::Processes& processes) {
    const std::optional<std::string> parent = processes.parent_image_name();
    if (!parent || *parent != kServiceImageName) return false;
    const std::optional<std::string> own = processes.own_image_name();
    if (!own || own->empty()) return false;
    const std::vector<process::ProcessImage> images = processes.snapshot_images();
    // This process is in the snapshot itself, so one match is fine.
    return std::count_if(images.begin(), images.end(), [&](const process::ProcessImage& image) {
               return process::runs_image(image, *own);
           }) <= 1;
}

}  // namespace telvo
