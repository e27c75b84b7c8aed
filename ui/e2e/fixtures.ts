// Stored values the browser tests start from.
export const savedCircuit = {
  schemaVersion: 1,
  parts: [
    { id: 'r1', kind: 'resistor', value: '220Ω' },
    { id: 'led1', kind: 'led', color: 'green' },
  ],
  nets: [
    { id: 'n1', role: 'signal', endpoints: [{ pin: 'DOUT' }, { part: 'r1', terminal: 'a' }] },
    { id: 'n2', role: 'anode', endpoints: [{ part: 'r1', terminal: 'b' }, { part: 'led1', terminal: 'anode' }] },
    { id: 'n3', role: 'gnd', endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
  ],
};

export function savedCourse(fields: Record<string, unknown> = {}) {
  return {
    id: '0b7c2a8e-5f1d-4c3b-9a6e-2d4f8b1c7e90',
    name: 'Green glow',
    boardId: 'esp32',
    circuit: savedCircuit,
    code: 'void setup() {\n  pinMode(18, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(18, HIGH);\n}\n',
    createdAt: '2025-03-01T09:30:00.000Z',
    ...fields,
  };
}

/** Local storage holding the given courses, the first one open. */
export function withCourses(...courses: ReturnType<typeof savedCourse>[]): Record<string, string> {
  return { courses: JSON.stringify(courses), 'course.open': courses[0].id };
}

/** A Mega course whose code drives pin 9 while its LED is wired to pin 8. */
export const mismatchedPinCourse = savedCourse({
  boardId: 'mega',
  name: 'Wrong pin',
  code: 'void setup() {\n  pinMode(9, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(9, HIGH);\n}\n',
});

/** A Mega course whose LED has no resistor. */
export const bareLedCourse = savedCourse({
  boardId: 'mega',
  name: 'Bare LED',
  circuit: {
    schemaVersion: 1,
    parts: [{ id: 'led1', kind: 'led', color: 'green' }],
    nets: [
      { id: 'n1', role: 'signal', endpoints: [{ pin: 'DOUT' }, { part: 'led1', terminal: 'anode' }] },
      { id: 'n2', role: 'gnd', endpoints: [{ part: 'led1', terminal: 'cathode' }, { pin: 'GND' }] },
    ],
  },
  code: 'void setup() {\n  pinMode(8, OUTPUT);\n}\n\nvoid loop() {\n  digitalWrite(8, HIGH);\n}\n',
});
