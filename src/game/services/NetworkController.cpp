/*
 * Posts JSON to a server, repeats failed attempts and tells the caller whether the reply's
 * envelope reports success. Post fills a shared state, Attempt sends it and calls itself again
 * while tries remain, and Finish judges the text through CheckRequestData before running the
 * callback.
 */
#include "game/services/NetworkController.h"

#include <limits>
#include <memory>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/core/ResetRegistry.h"
#include "engine/net/HttpClient.h"
#include "game/services/RegexUnescape.h"

namespace {

// Shared by the response handlers of all attempts, which keeps the request and callback alive
// until the last one has finished.
struct PostState {
    std::string url;
    engine::net::HttpRequest request;
    int attemptsLeft = 0;
    NetworkCompleteCallback callback;
};

// Success needs both a completed exchange and an envelope code of 200. A reply with code 500 gives
// false, yet its text still reaches the callback.
void Finish(const std::shared_ptr<PostState>& state, bool done, const std::string& text) {
    const RequestCallbackData envelope = NetworkController::CheckRequestData(text);
    const bool ok = done && envelope.code == 200;
    if (!ok) engine::Log::Error("post error,url:" + state->url + ",res:" + text);
    if (state->callback) state->callback(ok, text);
}

void Attempt(const std::shared_ptr<PostState>& state) {
    // Counted before sending: with two tries the count is 1 during the first and 0 during the
    // second, whose failure ends the request.
    --state->attemptsLeft;
    engine::net::HttpClient::Send(state->request, [state](const engine::net::HttpResponse& response) {
        if (response.done && response.status == 200) {
            std::string text = response.body;
            try {
                if (!text.empty()) text = RegexUnescape(text);
            } catch (const std::exception& e) {
                engine::Log::Error("post reply of " + state->url + " cannot be unescaped: " + e.what());
                // The raw body is passed on, and there is no retry: only an incomplete exchange or
                // a status other than 200 is tried again.
                Finish(state, false, response.body);
                return;
            }
            Finish(state, true, text);
            return;
        }
        engine::Log::Error("post request error,result:" + std::to_string(response.status));
        if (state->attemptsLeft > 0) {
            Attempt(state);
        } else {
            Finish(state, false, "");
        }
    });
}

std::optional<std::string> OptionalText(const nlohmann::json& envelope, const char* key) {
    // A missing key and a null both mean no text. The key is checked first because operator[] on a
    // const JSON object requires it to exist.
    if (!envelope.contains(key) || envelope[key].is_null()) return std::nullopt;
    if (!envelope[key].is_string())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a string");
    return envelope[key].get<std::string>();
}

}  // namespace

void NetworkController::PostRequest(const std::string& Url, const std::string& postData,
                                    const HeaderList& head_datas, NetworkCompleteCallback completeCallback) {
    Post(Url, postData, head_datas, std::move(completeCallback));
}

void NetworkController::Post(const std::string& url, const std::string& postData,
                             const HeaderList& head_datas, NetworkCompleteCallback completeCallback) {
    auto state = std::make_shared<PostState>();
    state->url = url;
    state->request.method = "POST";
    state->request.url = url;
    state->request.body = postData;
    state->request.timeoutSeconds = defaultTimeout;
    state->request.headers = {{"Content-Type", "application/json;charset=utf-8"}};
    for (const auto& header : head_datas) state->request.headers.push_back(header);
    state->attemptsLeft = defaultTryCount;
    state->callback = std::move(completeCallback);
    // With no tries allowed nothing is sent, and the callback runs before Post returns.
    if (state->attemptsLeft <= 0) {
        Finish(state, false, "");
        return;
    }
    Attempt(state);
}

RequestCallbackData NetworkController::CheckRequestData(const std::string& text) {
    RequestCallbackData envelope;
    if (text.empty()) return envelope;
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        if (!parsed.is_object()) throw std::invalid_argument("the reply is not a JSON object");
        // Filled apart from `envelope`, so a bad field discards everything: {"code":200,"data":5}
        // returns the default envelope, not one with code 200.
        RequestCallbackData read;
        if (parsed.contains("code") && !parsed["code"].is_null()) {
            const nlohmann::json& code = parsed["code"];
            // The range is tested before narrowing, as 4294967496 could otherwise turn into 200
            // and pass for success.
            if (!code.is_number_integer() || code.get<long long>() < std::numeric_limits<int>::min() ||
                code.get<long long>() > std::numeric_limits<int>::max())
                throw std::invalid_argument("\"code\" is not a 32-bit integer");
            read.code = code.get<int>();
        }
        read.data = OptionalText(parsed, "data");
        read.message = OptionalText(parsed, "message");
        return read;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("JsonMapper error: ") + e.what());
        return envelope;
    }
}

MUSTER_REGISTER_RESET("NetworkController", Game, &NetworkController::ResetForTests);

// Post copies both settings when called, so a reset affects later requests and not those already
// running.
void NetworkController::ResetForTests() {
    defaultTimeout = 5;
    defaultTryCount = 2;
}
