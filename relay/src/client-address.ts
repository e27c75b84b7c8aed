// Who a turn counts against in the rate limit: the client's address, as the connection shows it or
// as a trusted front proxy passes it on. IPv6 clients are grouped by their /64 network, because
// one machine usually holds a whole /64 and could otherwise take a fresh bucket per address.

export interface ClientAddressSettings {
  /** Header in which the front proxy passes the client's address (the last entry counts). */
  header: string | null;
  /** Addresses of the front proxies whose header is believed; anyone else's is ignored. */
  trustedProxies: readonly string[];
}

/**
 * The rate-limit key for a request. `peer` is the connected address where the platform tells it;
 * a platform that does not (a serverless front) is itself the only peer, so its header counts.
 */
export function clientKey(settings: ClientAddressSettings, peer: string | undefined, headerValue: string | undefined) {
  let address = peer;
  const trusted = peer === undefined || settings.trustedProxies.includes(plainAddress(peer));
  if (settings.header && trusted) {
    // The proxy appends the address it saw; earlier entries came from the client.
    const forwarded = headerValue?.split(",").pop()?.trim();
    if (forwarded) address = forwarded;
  }
  return address === undefined ? "unknown" : addressGroup(address);
}

/** An IPv6 address as its /64 network ("2001:db8:0:1::/64"); IPv4 and anything else unchanged. */
export function addressGroup(address: string): string {
  const plain = plainAddress(address);
  if (!plain.includes(":")) return plain;
  const groups = ipv6Groups(plain);
  return groups ? `${groups.slice(0, 4).join(":")}::/64` : plain;
}

/** Without brackets, zone and the IPv4-mapped prefix (::ffff:192.0.2.1 is 192.0.2.1). */
function plainAddress(address: string): string {
  const bare = address
    .replace(/^\[|\]$/g, "")
    .replace(/%.*$/, "")
    .toLowerCase();
  const mapped = /^::ffff:(\d+\.\d+\.\d+\.\d+)$/.exec(bare);
  return mapped ? mapped[1]! : bare;
}

/** The eight groups of an IPv6 address, without leading zeros; null when it is not one. */
function ipv6Groups(address: string): string[] | null {
  const halves = address.split("::");
  if (halves.length > 2) return null;
  const split = (part: string | undefined) => (part ? part.split(":") : []);
  const head = split(halves[0]);
  const tail = split(halves[1]);
  // A trailing dotted IPv4 part stands for two groups.
  const last = tail.length ? tail : head;
  const dotted = last[last.length - 1]?.includes(".") ? 1 : 0;
  const missing = 8 - head.length - tail.length - dotted;
  if (halves.length === 1 ? missing !== 0 : missing < 1) return null;
  const groups = [...head, ...Array<string>(halves.length === 1 ? 0 : missing).fill("0"), ...tail];
  if (!groups.slice(0, 4).every((group) => /^[0-9a-f]{1,4}$/.test(group))) return null;
  return groups.map((group) => (/^[0-9a-f]{1,4}$/.test(group) ? group.replace(/^0+(?=.)/, "") : group));
}
