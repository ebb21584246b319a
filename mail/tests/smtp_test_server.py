"""A real SMTP server on loopback for the mail library's tests (aiosmtpd).

Usage: smtp_test_server.py --mode MODE --out DIR [--cert PEM --key PEM]
                           [--user NAME --password SECRET] [--refuse-domain DOMAIN]
                           [--ports LOW-HIGH]

Modes:
  starttls    STARTTLS required before anything else, AUTH only after TLS (the normal server)
  plain       no STARTTLS at all; AUTH offered in the clear (to tempt a careless client)
  stall-data  like starttls, but never answers once the message data has arrived
  slow-data   like starttls, but answers the end of the message data only after 8 seconds

It binds 127.0.0.1 on a free port (with --ports, one of that range tried from a random start:
the engine keeps the port in four digits) and prints "PORT <n>" on a line of its own when ready.
In DIR it keeps:
  session.log  one line per event: "CONNECT <peer-port>", "CMD <peer-port> <VERB>" for every
               command line as it arrived (also those refused), "TLS <peer-port>" once the
               STARTTLS handshake is done, "CLOSE <peer-port>" when the connection is done with
  msg-N/       per accepted message: envelope_from.txt, rcpt_tos.txt (one per line), raw.eml,
               and the files that mime_reader.py writes
"""
import argparse
import asyncio
import errno
import logging
import os
import random
import signal
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mime_reader  # noqa: E402


class SessionLog:
    def __init__(self, path):
        self.path = path

    def add(self, line):
        with open(self.path, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class CommandSpy(logging.Handler):
    """aiosmtpd logs every command line it reads, before it decides to refuse it; that is the
    one place that also sees a MAIL or AUTH sent before STARTTLS."""

    def __init__(self, log):
        super().__init__(logging.INFO)
        self.log = log

    def emit(self, record):
        if record.msg != "%r >> %r" or len(record.args) != 2:
            return
        peer, line = record.args
        if isinstance(line, bytes):
            line = line.decode("ascii", "replace")
        verb = line.split(" ", 1)[0].upper() if line else ""
        self.log.add(f"CMD {peer[1]} {verb}")


class Handler:
    def __init__(self, args, log):
        self.args = args
        self.log = log
        self.count = 0

    def handle_STARTTLS(self, server, session, envelope):
        self.log.add(f"TLS {session.peer[1]}")
        return True

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse_domain and address.lower().endswith("@" + self.args.refuse_domain):
            return f"550 5.1.1 <{address}>: recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.mode == "stall-data":
            await asyncio.sleep(3600)
        if self.args.mode == "slow-data":
            await asyncio.sleep(8)
        self.count += 1
        out = os.path.join(self.args.out, f"msg-{self.count}")
        os.makedirs(out)
        with open(os.path.join(out, "raw.eml"), "wb") as f:
            f.write(envelope.original_content)
        mime_reader.read_message(envelope.original_content, out)
        # The envelope goes last: its presence marks a complete delivery.
        with open(os.path.join(out, "rcpt_tos.txt"), "w", encoding="utf-8") as f:
            f.write("".join(r + "\n" for r in envelope.rcpt_tos))
        with open(os.path.join(out, "envelope_from.txt"), "w", encoding="utf-8") as f:
            f.write(envelope.mail_from)
        return "250 OK delivered"


async def listen(loop, factory, ports):
    """A server on a free port of 127.0.0.1: any port, or one of LOW-HIGH."""
    if not ports:
        return await loop.create_server(factory, host="127.0.0.1", port=0)
    low, high = (int(p) for p in ports.split("-"))
    start = random.randint(low, high)
    for offset in range(high - low + 1):
        port = low + (start - low + offset) % (high - low + 1)
        try:
            return await loop.create_server(factory, host="127.0.0.1", port=port)
        except OSError as e:
            if e.errno != errno.EADDRINUSE:
                raise
    raise SystemExit(f"no free port in {ports}")


def make_authenticator(user, password):
    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)
    return authenticate


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["starttls", "plain", "stall-data", "slow-data"], required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="sender@example.test")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--refuse-domain", default="")
    parser.add_argument("--ports", default="")
    args = parser.parse_args()

    log = SessionLog(os.path.join(args.out, "session.log"))
    spy = CommandSpy(log)
    mail_log = logging.getLogger("mail.log")
    mail_log.setLevel(logging.INFO)
    mail_log.addHandler(spy)
    mail_log.propagate = False

    tls = None
    if args.mode != "plain":
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
    handler = Handler(args, log)
    authenticator = make_authenticator(args.user, args.password)
    loop = asyncio.get_running_loop()

    class LoggedSMTP(SMTP):
        def connection_made(self, transport):
            if self.transport is None:  # not the second call after STARTTLS
                log.add(f"CONNECT {transport.get_extra_info('peername')[1]}")
            super().connection_made(transport)

        async def _handle_client(self):
            # Logged after the last buffered command line was read and handled.
            try:
                await super()._handle_client()
            finally:
                log.add(f"CLOSE {self.session.peer[1]}")

    def factory():
        return LoggedSMTP(handler, hostname="localhost", tls_context=tls,
                          require_starttls=tls is not None, auth_require_tls=tls is not None,
                          auth_required=True, authenticator=authenticator, loop=loop)

    server = await listen(loop, factory, args.ports)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    print(f"PORT {server.sockets[0].getsockname()[1]}", flush=True)
    await stop.wait()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
