/*
 * Builds a fresh job with the update user agent and a progress cell of its own. clone_from copies
 * back into a saved job the fields an attempt may have changed.
 */
#include "telvo/src/download/download_job.h"

#include <utility>

#include "telvo/src/utils/settings.h"

namespace telvo {

DownloadJob::DownloadJob(std::string url_arg, std::string checksum_arg, std::string_view event_arg,
                         webview::AppHandlePtr app_arg)
    : url(std::move(url_arg)),
      checksum(std::move(checksum_arg)),
      user_agent(UPDATE_USER_AGENT),
      event(event_arg),
      progress(std::make_shared<ProgressCell>()),
      app(std::move(app_arg)) {}

void DownloadJob::clone_from(const DownloadJob& source) {
    url = source.url;
    checksum = source.checksum;
    etag = source.etag;
    // The cell pointer is taken, not its count, so from here on the saved job and the source share
    // one cell.
    progress = source.progress;
    total = source.total;
    user_agent = source.user_agent;
    done = source.done;
}

}  // namespace telvo
