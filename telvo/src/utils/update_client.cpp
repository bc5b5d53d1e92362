/*
 * Builds the URLs of the update server's four record requests, fetches the response text through
 * request_record_text and hands it to the matching strict reader. The fetch functions return the
 * Result directly. The query functions POST the firmware id and reduce the outcome to one optional
 * sent on a channel, so the error text is not passed on.
 */
#include "telvo/src/utils/update_client.h"

#include <utility>

#include "telvo/src/utils/record_request.h"

namespace telvo {
namespace {

// An error from request_record_text is returned as it is; otherwise the text goes to read, whose
// Result is the answer.
template <typename Record>
Result<Record> request_record(const std::string& url, std::optional<std::string_view> post_body,
                              Result<Record> (*read)(std::string_view)) {
    auto text = request_record_text(url, post_body);
    if (!text) return text.error();
    return read(*text);
}

// Any failure becomes an empty optional. The sender is taken by value, so it is dropped when
// deliver returns.
template <typename Record>
void deliver(Result<Record> result, Sender<std::optional<Record>> sender) {
    // The receiver may be gone already; the answer is then simply dropped with the sender.
    static_cast<void>(
        sender.send(result ? std::optional<Record>(std::move(*result)) : std::optional<Record>()));
}

}  // namespace

Result<BHUSrvInfo> fetch_bhu_info(std::string_view cm, const std::string& server) {
    std::string url = server;
    url.append("/APup/").append(cm).append("/APUpdate.json");
    return request_record<BHUSrvInfo>(url, std::nullopt, read_bhu_srv_info);
}

Result<UefiSrvInfo> fetch_uefi_info(std::string_view firmware_id, std::string_view cm,
                                    const std::string& server) {
    std::string url = server;
    // E.g. cm "ABC" and firmware_id "1a2b3c4d" give /biosUp/ABC/1a2b3c4d/ABC1a2b3c4d.json; an
    // empty cm leaves empty segments.
    url.append("/biosUp/").append(cm).append("/").append(firmware_id).append("/");
    url.append(cm).append(firmware_id).append(".json");
    return request_record<UefiSrvInfo>(url, std::nullopt, read_uefi_srv_info);
}

void query_bhu_info(std::string_view firmware_id, Sender<std::optional<BHUSrvInfo>> sender,
                    const std::string& server) {
    deliver(request_record<BHUSrvInfo>(server + "/BHU", firmware_id, read_bhu_srv_info),
            std::move(sender));
}

void query_uefi_info(std::string_view firmware_id, Sender<std::optional<UefiSrvInfo>> sender,
                     const std::string& server) {
    deliver(request_record<UefiSrvInfo>(server + "/UEFI", firmware_id, read_uefi_srv_info),
            std::move(sender));
}

}  // namespace telvo
