"""Reads one raw message with Python's email package and writes what a mail client would show
into plain files, for the C++ tests to compare with what they sent.

Usage: mime_reader.py RAW_FILE OUT_DIR

Files written in OUT_DIR (UTF-8 text unless noted):
  subject.txt      decoded subject
  from.txt         "display name<TAB>address"
  to.txt           one "display name<TAB>address" line per recipient
  date.txt         the Date header as seconds since 1970
  message_id.txt   the Message-ID header
  body.txt         decoded text part, line ends as LF
  body_type.txt    content type and charset of the text part
  attachments.txt  number of attachments
  attachment-N.name / .type / .bin   file name, content type and decoded bytes (N from 1)
  defects.txt      parser defects, one per line (empty when the message is clean)
"""
import email
import email.header
import email.policy
import email.utils
import os
import sys


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def mailboxes(raw_value):
    """(display name, address) pairs of an address header. Names are decoded with the
    email.header decoder because policy.default's address parser puts a blank between adjacent
    encoded words, which RFC 2047 section 6.2 says to drop."""
    pairs = []
    for name, address in email.utils.getaddresses([raw_value]):
        decoded = str(email.header.make_header(email.header.decode_header(name))) if name else ""
        pairs.append((decoded, address))
    return pairs


def read_message(raw, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    defects = [type(d).__name__ for d in msg.defects]
    write(os.path.join(out_dir, "subject.txt"), str(msg["subject"] or ""))
    raw_headers = email.message_from_bytes(raw, policy=email.policy.compat32)
    write(os.path.join(out_dir, "from.txt"),
          "".join(f"{n}\t{a}" for n, a in mailboxes(raw_headers["from"] or "")))
    write(os.path.join(out_dir, "to.txt"),
          "".join(f"{n}\t{a}\n" for n, a in mailboxes(raw_headers["to"] or "")))
    date = msg["date"]
    write(os.path.join(out_dir, "date.txt"),
          str(int(email.utils.parsedate_to_datetime(str(date)).timestamp())) if date else "")
    write(os.path.join(out_dir, "message_id.txt"), str(msg["message-id"] or ""))

    body_part = msg.get_body(preferencelist=("plain",))
    body = body_part.get_content() if body_part is not None else ""
    write(os.path.join(out_dir, "body.txt"), body.replace("\r\n", "\n"))
    write(os.path.join(out_dir, "body_type.txt"),
          f"{body_part.get_content_type()}; {body_part.get_content_charset()}" if body_part else "")

    count = 0
    for part in msg.iter_attachments():
        count += 1
        defects += [type(d).__name__ for d in part.defects]
        base = os.path.join(out_dir, f"attachment-{count}")
        write(base + ".name", part.get_filename() or "")
        write(base + ".type", part.get_content_type())
        with open(base + ".bin", "wb") as f:
            f.write(part.get_payload(decode=True) or b"")
    write(os.path.join(out_dir, "attachments.txt"), str(count))
    write(os.path.join(out_dir, "defects.txt"), "".join(d + "\n" for d in defects))


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        read_message(f.read(), sys.argv[2])
