#pragma once

// Runs a blocking call (a device command over the network) on a worker thread
// while the user-interface thread keeps handling events, so the window goes on
// painting and device notifications keep arriving. A modal progress dialog shows
// when the work takes longer than a moment and blocks user input meanwhile; it
// stays up across consecutive calls of one command and goes with the runner.
//
// Threads: Run is called on the user-interface thread; the call runs on another.

#include <functional>
#include <memory>
#include <type_traits>

#include <QPointer>
#include <QString>
#include <QWidget>

class QProgressDialog;

namespace orvane {

class BackgroundCall {
public:
    BackgroundCall(QWidget* parent, QString label);
    ~BackgroundCall();
    BackgroundCall(const BackgroundCall&) = delete;
    BackgroundCall& operator=(const BackgroundCall&) = delete;

    template <typename Call>
    auto Run(Call&& call) -> std::invoke_result_t<Call&> {
        using Result = std::invoke_result_t<Call&>;
        if constexpr (std::is_void_v<Result>) {
            RunErased([&] { call(); });
        } else {
            Result result{};
            RunErased([&] { result = call(); });
            return result;
        }
    }

private:
    void RunErased(const std::function<void()>& call);

    QPointer<QWidget> parent_;
    QString label_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace orvane
