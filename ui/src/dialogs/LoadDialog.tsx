import { useState } from 'preact/hooks';
import type { Lang, Lesson } from '../core';
import { type Course, deleteCourse, listCourses } from '../store';
import { uiStrings } from '../strings';
import { Modal } from './Modal';

interface LoadDialogProps {
  lang: Lang;
  lessons: readonly Lesson[];
  lessonIdx: number;
  onPickLesson: (index: number) => void;
  onPickCourse: (course: Course) => void;
  onDeleted: (courseId: string) => void;
  onClose: () => void;
}

/** Lists the board's lessons and the saved courses; opens one or deletes a saved course. */
export function LoadDialog(props: LoadDialogProps) {
  const { lang, lessons, lessonIdx, onPickLesson, onPickCourse, onDeleted, onClose } = props;
  const s = uiStrings[lang];
  const [courses, setCourses] = useState(() => listCourses());

  const remove = (id: string) => {
    deleteCourse(id);
    onDeleted(id);
    setCourses(listCourses());
  };

  return (
    <Modal class="load-modal" onCancel={onClose}>
      <h2>{s.loadTitle}</h2>
      <div class="load-section">{s.loadBuiltins}</div>
      <div class="load-list">
        {lessons.map((lesson, i) => (
          <button
            key={lesson.id}
            type="button"
            class={i === lessonIdx ? 'load-item active' : 'load-item'}
            onClick={() => onPickLesson(i)}
          >
            <span class="load-item-name">{lesson.title[lang]}</span>
            <span class="load-item-stars">{lesson.stars}</span>
          </button>
        ))}
      </div>
      <div class="load-section">{s.loadSaved}</div>
      {courses.length === 0 ? (
        <div class="load-empty">{s.loadNoneSaved}</div>
      ) : (
        <div class="load-list">
          {courses.map((course) => (
            <div
              key={course.id}
              class="load-item"
              role="button"
              tabIndex={0}
              onClick={() => onPickCourse(course)}
              onKeyDown={(e) => {
                if (e.key === 'Enter' || e.key === ' ') {
                  e.preventDefault();
                  onPickCourse(course);
                }
              }}
            >
              <span class="load-item-name">{course.name}</span>
              <button
                type="button"
                class="load-del"
                title="✕"
                onClick={(e) => {
                  e.stopPropagation();
                  remove(course.id);
                }}
              >
                ✕
              </button>
            </div>
          ))}
        </div>
      )}
      <div class="modal-btns">
        <button type="button" class="btn-ghost" onClick={onClose}>
          {s.setCancel}
        </button>
      </div>
    </Modal>
  );
}
