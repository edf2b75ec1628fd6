"""Reads a /metrics scrape (the file named first) with the Prometheus client's own parser and
prints each sample as a JSON line: family, type, sample name, labels, value. Exits non-zero,
saying why, when the text does not parse."""
import json
import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    for family in text_string_to_metric_families(text):
        for sample in family.samples:
            print(json.dumps({"family": family.name, "type": family.type, "name": sample.name,
                              "labels": sample.labels, "value": sample.value}))


if __name__ == "__main__":
    main()
