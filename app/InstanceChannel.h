#pragma once

#include "handover/InstanceSocket.h"

#include <QObject>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace InstanceChannel {

// The running instance's side. Reading happens from the event loop and
// never blocks it; each complete message (its slots received whole) goes
// to the handler after its sender was answered.
class Server : public QObject
{
  public:
    using Handler = std::function<void(const std::vector<char>& payload)>;

    explicit Server(Handler handler, QObject* parent = nullptr);
    ~Server() override;

    // False (with a log line) when the socket cannot be made, or another
    // instance already listens on it.
    bool Listen(const AnsiString& caption);
    const AnsiString& Path() const { return path_; }

  private:
    struct Client;

    void acceptClients();
    void readClient(Client* client);
    void dropClient(Client* client);

    Handler handler_;
    AnsiString path_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<Client*> clients_;
};

} // namespace InstanceChannel
