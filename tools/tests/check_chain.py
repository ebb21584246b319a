"""Checks a generated chain against its ledger with an independent reader (dbfread).

Usage: check_chain.py CHAIN_FOLDER

Every DBF under the folder must be listed in ledger/files.csv and every listed file must exist;
each table's live and deleted rows must equal, cell by cell, the ledger rows of that file; and
the ledger must hold together as a point-of-sale record (taxes, payments and coupons add up to
the checks). Prints one summary line; exits 1 with the differences found.
"""
import csv
import os
import sys
from collections import defaultdict
from decimal import Decimal, ROUND_HALF_UP

import dbfread

errors = []


def fail(message):
    errors.append(message)
    if len(errors) > 40:
        report()


def report():
    for e in errors[:40]:
        print(e, file=sys.stderr)
    if len(errors) > 40:
        print("... and more", file=sys.stderr)
    sys.exit(1)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f))


def cell_of(value, field):
    """The ledger text of a value dbfread returned for `field`."""
    if value is None:
        return ""
    if field.type == "C":
        return value
    if field.type in "NF":
        if field.decimal_count == 0:
            return str(int(value))
        return "%.*f" % (field.decimal_count, value)
    if field.type == "D":
        return value.strftime("%Y%m%d")
    if field.type == "L":
        return "T" if value else "F"
    if field.type == "M":
        return value
    raise ValueError("unexpected field type " + field.type)


def compare_tables(root):
    files = read_csv(os.path.join(root, "ledger", "files.csv"))
    listed = {f["file"]: f for f in files}
    on_disk = set()
    for dirpath, _, names in os.walk(root):
        for name in names:
            if name.lower().endswith(".dbf"):
                on_disk.add(os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/"))
    for rel in sorted(on_disk - set(listed)):
        fail("%s: on disk but not in the ledger" % rel)
    for rel in sorted(set(listed) - on_disk):
        fail("%s: in the ledger but not on disk" % rel)

    ledger_names = {}
    for name in os.listdir(os.path.join(root, "ledger")):
        if name.endswith(".csv") and name not in ("files.csv", "folders.csv"):
            ledger_names[name[:-4]] = name
    rows_by_file = defaultdict(list)
    for name in ledger_names.values():
        for row in read_csv(os.path.join(root, "ledger", name)):
            rows_by_file[row["file"]].append(row)

    compared = 0
    sls_checked = 0
    for rel in sorted(on_disk & set(listed)):
        table = dbfread.DBF(os.path.join(root, rel), load=True)
        ledger = sorted(rows_by_file.get(rel, []), key=lambda r: int(r["recno"]))
        if [int(r["recno"]) for r in ledger] != list(range(1, len(ledger) + 1)):
            fail("%s: ledger record numbers are not 1..%d" % (rel, len(ledger)))
            continue
        live = [r for r in ledger if r["deleted"] == "0"]
        dead = [r for r in ledger if r["deleted"] == "1"]
        entry = listed[rel]
        if len(table.records) != len(live) or len(table.deleted) != len(dead):
            fail("%s: dbfread sees %d live and %d deleted rows, the ledger %d and %d"
                 % (rel, len(table.records), len(table.deleted), len(live), len(dead)))
            continue
        if int(entry["records"]) != len(ledger) or int(entry["live"]) != len(live):
            fail("%s: files.csv counts %s/%s rows, the ledger holds %d/%d"
                 % (rel, entry["records"], entry["live"], len(ledger), len(live)))
        for records, rows in ((table.records, live), (table.deleted, dead)):
            for record, row in zip(records, rows):
                for field in table.fields:
                    got = cell_of(record[field.name], field)
                    if got != row[field.name]:
                        fail("%s record %s field %s: table holds %r, ledger %r"
                             % (rel, row["recno"], field.name, got, row[field.name]))
                compared += 1
        # The sums a sales report starts from: per sales table, its live checks and their total.
        if os.path.basename(rel).upper().startswith("SLS"):
            table_total = sum(Decimal("%.2f" % r["TOTAL"]) for r in table.records)
            ledger_total = sum(Decimal(r["TOTAL"]) for r in live)
            if table_total != ledger_total:
                fail("%s: TOTAL adds up to %s in the table, %s in the ledger" % (rel, table_total, ledger_total))
            sls_checked += 1
    return len(on_disk), compared, sls_checked


def cents(text):
    return Decimal(text or "0")


def check_ledger(root):
    """The ledger as a point-of-sale record: every live check adds up."""
    def live_rows(name):
        return [r for r in read_csv(os.path.join(root, "ledger", name)) if r["deleted"] == "0"]

    key = lambda r: (r["est_no"], r["BILL_NO"])
    line_sum = defaultdict(Decimal)
    for r in live_rows("lines.csv"):
        if cents(r["PRICE_PAID"]) != cents(r["RAW_PRICE"]) + cents(r["DISC_ADJ"]) + cents(r["ITEM_ADJ"]):
            fail("line %s of %s: PRICE_PAID is not RAW_PRICE + DISC_ADJ + ITEM_ADJ" % (r["recno"], r["file"]))
        amount = (cents(r["QUANTY"]) * cents(r["PRICE_PAID"])).quantize(Decimal("0.01"), rounding=ROUND_HALF_UP)
        line_sum[key(r)] += amount
    tax_sum = defaultdict(Decimal)
    for r in live_rows("taxes.csv"):
        tax_sum[key(r)] += cents(r["TAX_AMT"])
    paid = defaultdict(Decimal)
    for r in live_rows("payments.csv"):
        paid[key(r)] += cents(r["BASE_AMT"])
    coupon = defaultdict(Decimal)
    coupon_rec = defaultdict(Decimal)
    for r in live_rows("discounts.csv"):
        coupon[key(r)] += cents(r["DISC_AMT"])
        coupon_rec[key(r) + (r["COU_REC"],)] += cents(r["DISC_AMT"])
    item_rec = defaultdict(Decimal)
    for r in live_rows("item_discounts.csv"):
        item_rec[key(r) + (r["COU_REC"],)] += cents(r["DISC_AMT"])
    for k, amount in item_rec.items():
        if coupon_rec.get(k) != amount:
            fail("coupon %s: its items carry %s, the coupon row %s" % (k, amount, coupon_rec.get(k)))

    checks = live_rows("checks.csv")
    for c in checks:
        k = key(c)
        total, taxes = cents(c["TOTAL"]), cents(c["TAXES"])
        if tax_sum[k] != taxes:
            fail("check %s: TAXES %s but its tax rows add up to %s" % (k, taxes, tax_sum[k]))
        expected = line_sum[k] - coupon[k] + cents(c["AUTO_GRAT"]) + taxes
        if expected != total:
            fail("check %s: TOTAL %s but lines, coupons, delivery and taxes give %s" % (k, total, expected))
        if c["PAY_TYPE"] in ("1", "2", "3", "4", "6") and paid[k] != total:
            fail("check %s (pay type %s): TOTAL %s but payments add up to %s" % (k, c["PAY_TYPE"], total, paid[k]))
    return len(checks)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    root = sys.argv[1]
    tables, rows, sls = compare_tables(root)
    checks = check_ledger(root)
    if errors:
        report()
    print("OK: %d tables, %d rows equal to the ledger (%d sales tables summed), %d checks add up"
          % (tables, rows, sls, checks))


if __name__ == "__main__":
    main()
